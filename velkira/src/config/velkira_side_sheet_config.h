#pragma once
// The side sheet section, "ui.sideSheet". Read by nothing; kept for the file format.
#include "velkira/src/config/config_json.h"

struct VelkiraSideSheetConfig {
  double defaultWidthRatio = 0.85;
  double barrierOpacity = 0.31;
  bool showDragHandle = true;

  static VelkiraSideSheetConfig fromJson(const VelkiraJson& json,
                                         const VelkiraSideSheetConfig& fallback);
  VelkiraJson toJson() const;
};
