#include "velkira/src/ui/shell/velkira_side_bar_handle.h"

#include <algorithm>

#include "velkira/src/data/velkira_framework_link.h"

VelkiraSideBarHandle VelkiraSideBarHandle::configured(VelkiraSideBarPosition profilePosition) {
  if (!VelkiraFrameworkLink::isInitialized()) return VelkiraSideBarHandle{};
  return from(VelkiraFrameworkLink::config().ui().sideActionBar.collapsible, profilePosition);
}

VelkiraSideBarHandle VelkiraSideBarHandle::from(const VelkiraSideActionBarCollapsibleConfig& c,
                                                VelkiraSideBarPosition profilePosition) {
  VelkiraSideBarHandle h;
  h.height = c.handleHeight;
  h.opacity = c.handleOpacity;
  h.bottomFraction = c.bottomOffsetPercentage;
  h.position = c.position.value_or(profilePosition);
  return h;
}

double VelkiraSideBarHandle::bottomOffset(double availableHeight) const {
  double offset = bottomFraction * availableHeight - height / 2;
  return std::clamp(offset, 0.0, std::max(0.0, availableHeight - height));
}
