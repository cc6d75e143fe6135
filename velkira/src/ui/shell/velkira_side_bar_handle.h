#pragma once
// Where the overlay side bar's handle stands on the window's edge.
#include <optional>

#include "velkira/src/config/velkira_side_action_bar_collapsible_config.h"
#include "velkira/src/config/velkira_side_bar_position.h"

struct VelkiraSideBarHandle {
  double height = 52;
  double opacity = 0.6;
  double bottomFraction = 0.65;
  VelkiraSideBarPosition position = VelkiraSideBarPosition::right;

  // The configured handle (the built-in values before the framework is
  // initialised); its side is the configured one, else the profile's.
  static VelkiraSideBarHandle configured(VelkiraSideBarPosition profilePosition);
  static VelkiraSideBarHandle from(const VelkiraSideActionBarCollapsibleConfig& config,
                                   VelkiraSideBarPosition profilePosition);

  // The distance from the bottom: fraction x available - height / 2, kept on screen.
  double bottomOffset(double availableHeight) const;
};
