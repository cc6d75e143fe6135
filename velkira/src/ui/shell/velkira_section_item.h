#pragma once
// One section of the application as the drawer and the footer list it.
#include <string>

#include "velkira/src/ui/widgets/velkira_icons.h"

struct VelkiraSectionItem {
  std::string id;
  std::string label;
  VelkiraIcon icon;
  VelkiraIcon selectedIcon;
  int badgeCount = 0;
  bool operator==(const VelkiraSectionItem&) const = default;
};
