#pragma once
// The theme the framework carries in code, independent of the configuration.
#include "velkira/src/ui/theme/velkira_theme_data.h"

class VelkiraThemes {
 public:
  // "Cielo Glaciar": light, primary 0xFF24A1DE, secondary 0xFF54A9EB, radius 12,
  // no override. Built anew on every call.
  static VelkiraThemeData glacierSky();
};
