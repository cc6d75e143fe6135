#pragma once
// The side action bar's collapsible handle, "ui.sideActionBar.collapsible".
#include <optional>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_side_bar_position.h"

struct VelkiraSideActionBarCollapsibleConfig {
  double handleHeight = 52;
  double handleOpacity = 0.6;
  double bottomOffsetPercentage = 0.65;
  // Absent: the shell takes the device profile's side bar position.
  std::optional<VelkiraSideBarPosition> position = VelkiraSideBarPosition::right;

  static VelkiraSideActionBarCollapsibleConfig fromJson(
      const VelkiraJson& json, const VelkiraSideActionBarCollapsibleConfig& fallback);
  VelkiraJson toJson() const;
};
