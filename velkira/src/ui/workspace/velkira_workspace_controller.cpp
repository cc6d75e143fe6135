#include "velkira/src/ui/workspace/velkira_workspace_controller.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/async/main_context.h"
#include "platform/core/debug.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"

void VelkiraWorkspaceController::notify() {
  auto onError = [](std::exception_ptr) {
    platform::debugPrint("VelkiraWorkspaceController: a listener failed");
  };
  layoutListeners_.notify(onError);
  listeners_.notify(onError);
}

platform::Subscription VelkiraWorkspaceController::addListener(std::function<void()> listener) {
  return listeners_.add(std::move(listener));
}

platform::Subscription VelkiraWorkspaceController::addLayoutListener(
    std::function<void()> listener) {
  return layoutListeners_.add(std::move(listener));
}

void VelkiraWorkspaceController::retire(VelkiraWorkspaceScreenPtr screen) {
  if (!screen) return;
  // The last owner may be the screen's own button handler up the call stack.
  platform::scheduleMicrotask([screen = std::move(screen)]() mutable { screen.reset(); });
}

void VelkiraWorkspaceController::dropActions(PaneType pane) {
  actions_.erase(pane);
}

bool VelkiraWorkspaceController::sameScreen(const VelkiraWorkspaceScreen& a,
                                            const VelkiraWorkspaceScreen& b) {
  if (&a == &b) return true;
  auto ka = a.workspaceKey();
  if (ka && ka == b.workspaceKey()) return true;
  return false;
}

void VelkiraWorkspaceController::setDynamicScreen(VelkiraWorkspaceScreenPtr screen) {
  if (screen == dynamic_) return;
  retire(std::exchange(dynamic_, std::move(screen)));
  active_ = PaneType::dynamicPane;
  notify();
}

void VelkiraWorkspaceController::setActivePane(PaneType pane) {
  if (pane == active_) return;
  active_ = pane;
  notify();
}

void VelkiraWorkspaceController::pinScreen(VelkiraWorkspaceScreenPtr panel) {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  VelkiraWorkspaceScreenPtr current = fixed_ ? fixed_ : dynamic_;
  if (current && current != panel) {
    if (current != dynamic_) retire(std::exchange(dynamic_, current));
  } else if (current == panel && dynamic_ == panel) {
    dynamic_ = nullptr;
  }
  if (fixed_ != panel) retire(std::exchange(fixed_, std::move(panel)));
  position_ = VelkiraFixedPosition::right;
  active_ = PaneType::fixedPane;
  notify();
}

void VelkiraWorkspaceController::unpin() {
  if (!fixed_) return;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  if (!dynamic_) {
    dynamic_ = std::move(fixed_);
  } else {
    retire(std::move(fixed_));
  }
  fixed_ = nullptr;
  dropActions(PaneType::fixedPane);
  active_ = PaneType::dynamicPane;
  notify();
}

bool VelkiraWorkspaceController::isScreenPinned(const VelkiraWorkspaceScreen& screen) const {
  if (!fixed_) return false;
  if (dynamic_ && sameScreen(screen, *dynamic_)) return false;
  if (sameScreen(screen, *fixed_)) return true;
  const void* mine = screen.workspaceIdentity();
  if (mine && typeid(screen) == typeid(*fixed_) && mine == fixed_->workspaceIdentity()) {
    return true;
  }
  return false;
}

void VelkiraWorkspaceController::togglePin(VelkiraWorkspaceScreen& screen) {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  const bool pinned = isScreenPinned(screen);
  VelkiraWorkspaceScreenPtr self = screen.weak_from_this().lock();
  if (!isSplit()) {
    if (pinned) {
      VelkiraWorkspaceScreenPtr next = fixed_ ? fixed_ : self;
      if (dynamic_ != next) retire(std::exchange(dynamic_, next));
      fixed_ = nullptr;
      dropActions(PaneType::fixedPane);
      active_ = PaneType::dynamicPane;
    } else {
      if (!self) {
        platform::debugPrint("VelkiraWorkspaceController togglePin: the screen has no owner");
        return;
      }
      if (fixed_ != self) retire(std::exchange(fixed_, self));
      if (dynamic_ != self) retire(std::move(dynamic_));
      dynamic_ = nullptr;
      position_ = VelkiraFixedPosition::left;
      dropActions(PaneType::dynamicPane);
      active_ = PaneType::fixedPane;
    }
  } else if (pinned) {
    retire(std::move(fixed_));
    fixed_ = nullptr;
    dropActions(PaneType::fixedPane);
    active_ = PaneType::dynamicPane;
  } else {
    // Pinning the dynamic screen beside a pinned one: the roles swap and the
    // position flips, so both panes stay where they are on screen.
    VelkiraWorkspaceScreenPtr target = self ? self : dynamic_;
    VelkiraWorkspaceScreenPtr oldFixed = std::move(fixed_);
    if (dynamic_ != target) retire(std::move(dynamic_));
    fixed_ = target;
    dynamic_ = std::move(oldFixed);
    position_ = (position_ == VelkiraFixedPosition::left || position_ == VelkiraFixedPosition::top)
                    ? VelkiraFixedPosition::right
                    : VelkiraFixedPosition::left;
    auto fixedActions = actions_.extract(PaneType::fixedPane);
    auto dynamicActions = actions_.extract(PaneType::dynamicPane);
    if (!fixedActions.empty()) {
      fixedActions.key() = PaneType::dynamicPane;
      actions_.insert(std::move(fixedActions));
    }
    if (!dynamicActions.empty()) {
      dynamicActions.key() = PaneType::fixedPane;
      actions_.insert(std::move(dynamicActions));
    }
    active_ = PaneType::fixedPane;
  }
  notify();
}

void VelkiraWorkspaceController::closePane(PaneType pane) {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  if (!isSplit()) {
    if (pane == PaneType::fixedPane) {
      retire(std::move(fixed_));
      fixed_ = nullptr;
    } else {
      retire(std::move(dynamic_));
      dynamic_ = nullptr;
    }
    dropActions(pane);
  } else if (pane == PaneType::fixedPane) {
    retire(std::move(fixed_));
    fixed_ = nullptr;
    dropActions(PaneType::fixedPane);
  } else {
    retire(std::exchange(dynamic_, std::move(fixed_)));
    fixed_ = nullptr;
    auto moved = actions_.extract(PaneType::fixedPane);
    actions_.erase(PaneType::dynamicPane);
    if (!moved.empty()) {
      moved.key() = PaneType::dynamicPane;
      actions_.insert(std::move(moved));
    }
  }
  active_ = PaneType::dynamicPane;
  notify();
}

void VelkiraWorkspaceController::closeScreen(const VelkiraWorkspaceScreen& screen) {
  closePane(isScreenPinned(screen) ? PaneType::fixedPane : PaneType::dynamicPane);
}

bool VelkiraWorkspaceController::isStackPinned() const {
  return isSplit() && (fixed_->isStackScreen() || dynamic_->isStackScreen());
}

std::optional<VelkiraWorkspaceController::Actions> VelkiraWorkspaceController::activePaneActions()
    const {
  PaneType pane = isSplit()               ? active_
                  : (fixed_ && !dynamic_) ? PaneType::fixedPane
                                          : PaneType::dynamicPane;
  auto it = actions_.find(pane);
  if (it == actions_.end()) return std::nullopt;
  return it->second;
}

void VelkiraWorkspaceController::setPaneActions(PaneType pane, Actions actions) {
  if (actions.empty()) {
    if (actions_.erase(pane) > 0) notify();
    return;
  }
  actions_[pane] = std::move(actions);
  notify();
}

VelkiraSplitAxis VelkiraWorkspaceController::resolveSplitAxis(VelkiraDeviceProfile profile) {
  switch (profile) {
    case VelkiraDeviceProfile::phoneLowResPortrait:
    case VelkiraDeviceProfile::phoneHighResPortrait:
    case VelkiraDeviceProfile::tabletPortrait:
    case VelkiraDeviceProfile::desktopPortrait:
      return VelkiraSplitAxis::vertical;
    default:
      return VelkiraSplitAxis::horizontal;
  }
}

double VelkiraWorkspaceController::clampRatio(double value, bool snap) {
  if (std::isnan(value)) value = kDefaultSplitRatio;
  double v = std::clamp(value, kMinSplitRatio, kMaxSplitRatio);
  if (!snap) return v;
  // Exactly 0.02 away (0.35 from 0.33) does not snap, whatever the binary
  // rounding of the difference says.
  constexpr double kEpsilon = 1e-9;
  for (double target : {0.5, 0.33, 0.66}) {
    if (std::abs(v - target) < kSnapDistance - kEpsilon) return target;
  }
  return v;
}

void VelkiraWorkspaceController::setSplitRatio(double value, bool snap) {
  double v = clampRatio(value, snap);
  if (v == ratio_) return;
  ratio_ = v;
  notify();
}

void VelkiraWorkspaceController::adjustSplitRatio(double delta, bool snap) {
  setSplitRatio(ratio_ + delta, snap);
}

void VelkiraWorkspaceController::snapCurrentSplitRatio() {
  setSplitRatio(ratio_, true);
}

void VelkiraWorkspaceController::resetSplitRatio() {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  ratio_ = kDefaultSplitRatio;
  notify();
}

void VelkiraWorkspaceController::updateScreensSilently(
    std::optional<VelkiraWorkspaceScreenPtr> dynamic,
    std::optional<VelkiraFixedPosition> position) {
  if (dynamic && *dynamic != dynamic_) retire(std::exchange(dynamic_, std::move(*dynamic)));
  if (position) position_ = *position;
}

void VelkiraWorkspaceController::attachScreensSilently(VelkiraWorkspaceScreenPtr screen) {
  if (!dynamic_) dynamic_ = std::move(screen);
}
