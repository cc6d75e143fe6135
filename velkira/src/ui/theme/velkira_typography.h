#pragma once
// The framework's type scale.
#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/theme/velkira_text_theme.h"

class VelkiraTypography {
 public:
  // Display and headline styles in displayColor, the others in bodyColor.
  // Fonts are never fetched at run time, so no family is set here: the root
  // view merges the bundled "Montserrat" in.
  static VelkiraTextTheme createTextTheme(VelkiraColor bodyColor, VelkiraColor displayColor);
};
