#pragma once
// The workspace's state: the pinned (fixed) screen and the screen that
// follows navigation (dynamic), where the fixed one stands, the split ratio,
// the active pane and each pane's side actions. Plain C++: the container,
// the panes, the stack screens, the side sheets and the shell read and
// command it; every mutating operation notifies unless it says otherwise.
// Nothing of it is stored: every run starts single, at 0.5, unpinned.
//
// Screens the controller lets go of are released after the current step, so
// a pane that unpins or closes itself from its own button is not destroyed
// under the handler.
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/async/listener_list.h"
#include "platform/async/subscription.h"
#include "velkira/src/config/velkira_device_profile.h"
#include "velkira/src/ui/shell/velkira_side_action.h"
#include "velkira/src/ui/workspace/velkira_workspace_screen.h"
#include "velkira/src/ui/workspace/velkira_workspace_types.h"

class VelkiraWorkspaceController {
 public:
  static constexpr double kMinSplitRatio = 0.2;
  static constexpr double kMaxSplitRatio = 0.8;
  static constexpr double kDefaultSplitRatio = 0.5;
  static constexpr double kSnapDistance = 0.02;
  // A key press on the handle moves the split by this much.
  static constexpr double kKeyStep = 0.05;

  using PaneType = VelkiraWorkspacePaneType;
  using Actions = std::vector<VelkiraSideAction>;

  VelkiraWorkspaceController() = default;
  VelkiraWorkspaceController(const VelkiraWorkspaceController&) = delete;
  VelkiraWorkspaceController& operator=(const VelkiraWorkspaceController&) = delete;

  const VelkiraWorkspaceScreenPtr& fixedScreen() const { return fixed_; }
  const VelkiraWorkspaceScreenPtr& dynamicScreen() const { return dynamic_; }
  VelkiraFixedPosition fixedPosition() const { return position_; }
  double splitRatio() const { return ratio_; }
  PaneType activePane() const { return active_; }
  const std::map<PaneType, Actions>& paneActions() const { return actions_; }
  // Both a fixed and a dynamic screen.
  bool isSplit() const { return fixed_ && dynamic_; }

  // A different screen: set, the dynamic pane active, notify.
  void setDynamicScreen(VelkiraWorkspaceScreenPtr screen);
  void setActivePane(PaneType pane);
  // The panel becomes the fixed screen on the right; what was shown stays as
  // the dynamic screen (unless it is that very panel); the fixed pane active.
  void pinScreen(VelkiraWorkspaceScreenPtr panel);
  // Drops the fixed screen (it becomes the dynamic one when there is none).
  void unpin();
  // Pins or unpins screen; in a split workspace pinning the dynamic screen
  // swaps the roles so the panes stay where they are.
  void togglePin(VelkiraWorkspaceScreen& screen);
  void closePane(PaneType pane);
  // Closes the pane that shows screen.
  void closeScreen(const VelkiraWorkspaceScreen& screen);
  bool isScreenPinned(const VelkiraWorkspaceScreen& screen) const;
  // Split, and the fixed or the dynamic screen is a stack screen.
  bool isStackPinned() const;
  // The side actions the shell shows: the active pane's when split, the
  // dynamic pane's with only a dynamic screen (or none), the fixed pane's
  // with only a fixed one.
  std::optional<Actions> activePaneActions() const;
  // An empty list removes the pane's entry (notifying only if there was one).
  void setPaneActions(PaneType pane, Actions actions);

  // Vertical on the portrait phone, tablet and desktop profiles.
  static VelkiraSplitAxis resolveSplitAxis(VelkiraDeviceProfile profile);
  // Clamped to [0.2, 0.8], then with snap drawn to 0.5, 0.33 or 0.66 when
  // less than 0.02 away (in that order).
  static double clampRatio(double value, bool snap);
  // Notifies only when the stored ratio changes.
  void setSplitRatio(double value, bool snap = false);
  void adjustSplitRatio(double delta, bool snap = false);
  void snapCurrentSplitRatio();
  // Back to 0.5; always notifies.
  void resetSplitRatio();

  // No notification: sets whichever is given.
  void updateScreensSilently(std::optional<VelkiraWorkspaceScreenPtr> dynamic,
                             std::optional<VelkiraFixedPosition> position);
  // No notification: the dynamic screen, only when there is none.
  void attachScreensSilently(VelkiraWorkspaceScreenPtr screen);

  // Called after every notification, in subscription order.
  [[nodiscard]] platform::Subscription addListener(std::function<void()> listener);
  // Called before the ordinary listeners: the container lays out its panes
  // here, so every other listener reads the panes' new places.
  [[nodiscard]] platform::Subscription addLayoutListener(std::function<void()> listener);

 private:
  void notify();
  void dropActions(PaneType pane);
  void retire(VelkiraWorkspaceScreenPtr screen);
  static bool sameScreen(const VelkiraWorkspaceScreen& a, const VelkiraWorkspaceScreen& b);

  VelkiraWorkspaceScreenPtr fixed_;
  VelkiraWorkspaceScreenPtr dynamic_;
  VelkiraFixedPosition position_ = VelkiraFixedPosition::right;
  double ratio_ = kDefaultSplitRatio;
  PaneType active_ = PaneType::dynamicPane;
  std::map<PaneType, Actions> actions_;
  platform::ListenerList<void()> layoutListeners_;
  platform::ListenerList<void()> listeners_;
};
