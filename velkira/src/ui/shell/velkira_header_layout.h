#pragma once
// The header bar's decisions: whether it shows a menu button and with which
// icon and tooltip, and which header actions show when there are more than
// the configuration allows (the rest collapse behind a toggle whose badge sums
// their counts). Plain C++: VelkiraHeaderBar maps the result onto widgets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "velkira/src/ui/shell/velkira_header_items.h"
#include "velkira/src/ui/shell/velkira_shell_window.h"

// One header action in display order: a quick action or a shown notification.
struct VelkiraHeaderEntry {
  enum class Kind { quickAction, notification };
  Kind kind = Kind::quickAction;
  std::size_t index = 0;  // into the quick actions or the notifications
  int count = 0;          // the notification's count; 0 for a quick action
  bool operator==(const VelkiraHeaderEntry&) const = default;
};

struct VelkiraHeaderActions {
  std::vector<VelkiraHeaderEntry> entries;  // all n entries
  bool collapsing = false;                  // a toggle is shown
  std::vector<std::size_t> shown;           // indices into entries, left to right
  int hiddenCount = 0;                      // sum of the hidden entries' counts
  bool toggleBadge = false;                 // collapsed with a hidden count
  std::string toggleTooltip;
};

struct VelkiraMenuButton {
  bool shown = false;
  VelkiraIcon icon = VelkiraIcons::menu;
  std::string tooltip;
};

class VelkiraHeaderLayout {
 public:
  static constexpr double kBarHeight = 56;

  // Quick actions first (count 0), then the notifications that are shown:
  // staticAlways ones, and dynamicOnMessage ones with a count above 0.
  static std::vector<VelkiraHeaderEntry> entries(
      const std::vector<VelkiraQuickAction>& quickActions,
      const std::vector<VelkiraNotificationItem>& notifications);

  // With m given, at least 1 and below n: the last m - 1 entries stay and the
  // others hide behind the toggle; otherwise every entry shows.
  static VelkiraHeaderActions actions(std::vector<VelkiraHeaderEntry> entries,
                                      std::optional<int64_t> maxVisible, bool expanded);

  // The header section's maxVisibleActions, else the profile's maxVisibleHeaderIcons.
  static std::optional<int64_t> maxVisible(std::optional<int64_t> configured,
                                           std::optional<int64_t> profileTokens);

  // Not allowed: none. On a large desktop: unless hideOnLargeDesktop. Elsewhere: shown.
  static bool showsMenuButton(const VelkiraShellWindow& window, bool allowed,
                              bool hideOnLargeDesktop);

  static VelkiraMenuButton menuButton(const VelkiraShellWindow& window, bool allowed,
                                      bool hideOnLargeDesktop, bool useMoreVertOnTouch,
                                      bool drawerOpen);

  // 56 plus the divider when it is thicker than 0 (1 when not configured).
  static double preferredHeight(std::optional<double> dividerThickness);
};
