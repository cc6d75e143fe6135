#include "velkira/src/ui/shell/velkira_header_layout.h"

#include <algorithm>

std::vector<VelkiraHeaderEntry> VelkiraHeaderLayout::entries(
    const std::vector<VelkiraQuickAction>& quickActions,
    const std::vector<VelkiraNotificationItem>& notifications) {
  std::vector<VelkiraHeaderEntry> out;
  for (std::size_t i = 0; i < quickActions.size(); ++i) {
    out.push_back({VelkiraHeaderEntry::Kind::quickAction, i, 0});
  }
  for (std::size_t i = 0; i < notifications.size(); ++i) {
    const auto& item = notifications[i];
    if (item.type == VelkiraNotificationType::staticAlways || item.count > 0) {
      out.push_back({VelkiraHeaderEntry::Kind::notification, i, item.count});
    }
  }
  return out;
}

VelkiraHeaderActions VelkiraHeaderLayout::actions(std::vector<VelkiraHeaderEntry> entries,
                                                  std::optional<int64_t> maxVisible,
                                                  bool expanded) {
  VelkiraHeaderActions out;
  const auto n = static_cast<int64_t>(entries.size());
  out.entries = std::move(entries);
  out.collapsing = maxVisible && *maxVisible >= 1 && *maxVisible < n;
  if (!out.collapsing) {
    for (std::size_t i = 0; i < out.entries.size(); ++i) out.shown.push_back(i);
    return out;
  }
  const int64_t stay = std::clamp<int64_t>(*maxVisible - 1, 0, n);
  const int64_t hidden = n - stay;
  for (int64_t i = 0; i < hidden; ++i) out.hiddenCount += out.entries[i].count;
  for (int64_t i = expanded ? 0 : hidden; i < n; ++i) out.shown.push_back(i);
  out.toggleBadge = !expanded && out.hiddenCount >= 1;
  out.toggleTooltip =
      expanded ? "Colapsar acciones" : "Ver más acciones (" + std::to_string(n) + ")";
  return out;
}

std::optional<int64_t> VelkiraHeaderLayout::maxVisible(std::optional<int64_t> configured,
                                                       std::optional<int64_t> profileTokens) {
  return configured ? configured : profileTokens;
}

bool VelkiraHeaderLayout::showsMenuButton(const VelkiraShellWindow& window, bool allowed,
                                          bool hideOnLargeDesktop) {
  if (!allowed) return false;
  if (window.largeDesktop()) return !hideOnLargeDesktop;
  return true;
}

VelkiraMenuButton VelkiraHeaderLayout::menuButton(const VelkiraShellWindow& window, bool allowed,
                                                  bool hideOnLargeDesktop, bool useMoreVertOnTouch,
                                                  bool drawerOpen) {
  VelkiraMenuButton out;
  out.shown = showsMenuButton(window, allowed, hideOnLargeDesktop);
  if (useMoreVertOnTouch && (window.isPhone || window.isTablet)) {
    out.icon = VelkiraIcons::moreVert;
  } else {
    out.icon = drawerOpen ? VelkiraIcons::menuOpen : VelkiraIcons::menu;
  }
  out.tooltip = drawerOpen ? "Cerrar navegación" : "Abrir navegación";
  return out;
}

double VelkiraHeaderLayout::preferredHeight(std::optional<double> dividerThickness) {
  double thickness = dividerThickness.value_or(1);
  return kBarHeight + (thickness > 0 ? thickness : 0);
}
