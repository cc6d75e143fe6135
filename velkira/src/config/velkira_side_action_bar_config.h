#pragma once
// The side action bar section, "ui.sideActionBar". Position, width, alignment and
// docking follow the device profile; only the collapsible handle is used.
#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_side_action_bar_collapsible_config.h"
#include "velkira/src/config/velkira_side_bar_alignment.h"
#include "velkira/src/config/velkira_side_bar_position.h"

struct VelkiraSideActionBarConfig {
  VelkiraSideBarPosition defaultPosition = VelkiraSideBarPosition::right;
  VelkiraSideBarAlignment defaultAlignment = VelkiraSideBarAlignment::center;
  double defaultWidth = 64;
  bool isCompact = true;
  bool preferDocked = false;
  bool showBorder = true;
  VelkiraSideActionBarCollapsibleConfig collapsible;

  static VelkiraSideActionBarConfig fromJson(const VelkiraJson& json,
                                             const VelkiraSideActionBarConfig& fallback);
  VelkiraJson toJson() const;
};
