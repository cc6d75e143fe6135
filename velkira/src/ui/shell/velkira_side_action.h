#pragma once
// An action a workspace pane shows in the side action bar.
#include <functional>
#include <string>

#include "velkira/src/ui/widgets/velkira_icons.h"

struct VelkiraSideAction {
  std::string id;
  VelkiraIcon icon;
  std::string tooltip;
  std::function<void()> onTap;
};
