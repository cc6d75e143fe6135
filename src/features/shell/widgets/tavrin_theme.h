#pragma once
// The program's one look: the framework's light "glacier sky" theme in
// Montserrat, with the program's blue as primary and its buttons, chips,
// switches and menus to match.
#include "velkira/src/ui/theme/velkira_material_theme.h"

namespace tavrin {

inline constexpr VelkiraColor kTavrinPrimaryBlue = 0xFF3C80B4;
inline constexpr VelkiraColor kTavrinAccentBlue = 0xFF65A6D4;

// base: a complete light theme.
VelkiraMaterialTheme tavrinTheme(VelkiraMaterialTheme base);
// tavrinTheme of the framework's glacier sky.
VelkiraMaterialTheme tavrinAppTheme();

}  // namespace tavrin
