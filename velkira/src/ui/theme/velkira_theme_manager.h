#pragma once
// The process-wide registry of the configured themes, built at start-up.
#include <vector>

#include "velkira/src/ui/theme/velkira_theme_data.h"

class VelkiraThemeManager {
 public:
  // Empties the registry and adds the given themes in order.
  static void registerConfiguredThemes(std::vector<VelkiraThemeData> themes);
  // The registered themes; empty until the first registration.
  static const std::vector<VelkiraThemeData>& themes();
};
