#pragma once
// Puts a built theme on the screen: its stylesheet on one Gtk::CssProvider at
// application priority. The shell's own providers go on top of it.
#include <gtkmm/cssprovider.h>

#include <string>

#include "velkira/src/ui/theme/velkira_material_theme.h"

class VelkiraThemeProvider {
 public:
  // Renders `theme` with text sizes times `fontScale` and loads it on the
  // default screen, replacing what an earlier call loaded. False (and a debug
  // line) when GTK rejects the stylesheet or there is no screen.
  static bool apply(const VelkiraMaterialTheme& theme, double fontScale = 1.0);

  // The provider, created (and added to the default screen) at the first apply.
  static Glib::RefPtr<Gtk::CssProvider> provider();
  // The stylesheet the last apply loaded.
  static const std::string& css();
};
