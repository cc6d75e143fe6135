#pragma once
// The rules of the window's frame (header, drawer, footer, side bar, badges,
// toasts, dialogs, sheets, cards) over the theme's named colours. Part of the
// one stylesheet VelkiraThemeCss renders; font sizes in px times fontScale.
#include <string>

#include "velkira/src/ui/theme/velkira_material_theme.h"

class VelkiraFrameCss {
 public:
  static std::string render(const VelkiraMaterialTheme& theme, double fontScale);
};
