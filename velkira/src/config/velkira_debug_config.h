#pragma once
// The debug section, "debug". Read by nothing.
#include "velkira/src/config/config_json.h"

struct VelkiraDebugConfig {
  bool showDebugBanner = false;
  bool enableThemeStudio = false;
  bool enableHttpInspector = false;

  static VelkiraDebugConfig fromJson(const VelkiraJson& json, const VelkiraDebugConfig& fallback);
  VelkiraJson toJson() const;
};
