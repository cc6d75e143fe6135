#pragma once
// The theme section, "ui.theme": default brightness and theme, the fonts and corner
// radii a picker could offer, and the configured theme definitions.
#include <string>
#include <vector>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_theme_definition.h"

// Default member values are the compiled-in section at the bottom of the chain.
struct VelkiraThemeConfig {
  std::string defaultBrightness = "system";
  std::string defaultThemeId = "emerald";
  std::vector<std::string> availableFonts = {"Inter",  "Roboto",     "Poppins",
                                             "Outfit", "Montserrat", "System"};
  std::vector<double> radiusPresets = {0, 4, 12, 18, 28};
  bool allowCustomThemes = true;
  bool enableRemoteSync = false;
  std::vector<VelkiraThemeDefinition> themes;

  static VelkiraThemeConfig fromJson(const VelkiraJson& json, const VelkiraThemeConfig& fallback);
  VelkiraJson toJson() const;
};
