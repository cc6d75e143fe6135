#pragma once
// What a header bar shows at its right: quick actions and notification badges.
// Plain values with callbacks, so the header's decisions are tested without a display.
#include <functional>
#include <optional>
#include <string>

#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/widgets/velkira_badge_type.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

// When a notification badge is shown.
enum class VelkiraNotificationType { staticAlways, dynamicOnMessage };

struct VelkiraNotificationItem {
  VelkiraIcon icon;
  VelkiraNotificationType type = VelkiraNotificationType::staticAlways;
  int count = 0;  // 0: no count badge
  std::string tooltip;
  std::function<void()> onTap;
  std::optional<VelkiraColor> color;       // the icon's colour
  std::optional<VelkiraColor> badgeColor;  // the count badge's background
  VelkiraBadgeType badgeType = VelkiraBadgeType::standard;
};

struct VelkiraQuickAction {
  VelkiraIcon icon;
  std::string label;  // its tooltip
  std::function<void()> onTap;
};
