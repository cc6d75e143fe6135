#pragma once
// Renders a built theme as one GTK stylesheet.
//
// Every colour of the theme is a named colour (@velkira_primary,
// @velkira_bar_background, ...) that the shell's own stylesheets can use; the
// window, entries and the framework's style classes (.velkira-header-bar,
// .velkira-text-title-medium, .velkira-filled-button, ...) are styled from it.
// Font sizes are in px times `fontScale`, so the desktop's text scaling does
// not change them; radii and spacings are plain px.
#include <string>

#include "velkira/src/ui/theme/velkira_material_theme.h"

class VelkiraThemeCss {
 public:
  static std::string render(const VelkiraMaterialTheme& theme, double fontScale = 1.0);

  // "#rrggbb" when opaque, else "rgba(r,g,b,a)"; locale-independent.
  static std::string color(VelkiraColor c);
  // The CSS class of a text style: "displayLarge" -> "velkira-text-display-large".
  static std::string textStyleClass(const char* styleName);
};
