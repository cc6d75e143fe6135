/*
 * Turns each input or click into a changed copy of the window or the choices; publish() then
 * decides the layout from both and stores all three together, so a watcher never sees a layout
 * that belongs to other inputs. The initial state is built with the same decide() call. An input
 * that changes nothing ends in publish() without a new state.
 */
#include "velkira/src/ui/shell/velkira_app_shell_notifier.h"

#include "velkira/src/ui/theme/velkira_haptic_x.h"

namespace {

VelkiraAppShellState initial() {
  VelkiraAppShellState s;
  s.layout = VelkiraShellLayout::decide(s.window, s.choices);
  return s;
}

}  // namespace

VelkiraAppShellNotifier::VelkiraAppShellNotifier() : Notifier(initial()) {}

void VelkiraAppShellNotifier::publish(VelkiraShellWindow window, VelkiraShellChoices choices) {
  VelkiraAppShellState next;
  // The layout is decided before window is moved into next; afterwards decide() would read a
  // moved-from value.
  next.layout = VelkiraShellLayout::decide(window, choices);
  next.window = std::move(window);
  next.choices = choices;
  if (next == state()) return;
  setState(std::move(next));
}

void VelkiraAppShellNotifier::setWindow(const VelkiraShellWindow& window) {
  publish(window, state().choices);
}

void VelkiraAppShellNotifier::setMenuButtonAllowed(bool allowed) {
  VelkiraShellChoices c = state().choices;
  c.menuButtonAllowed = allowed;
  publish(state().window, c);
}

void VelkiraAppShellNotifier::setPaneActionCount(int count) {
  VelkiraShellChoices c = state().choices;
  c.paneActionCount = count;
  publish(state().window, c);
}

void VelkiraAppShellNotifier::toggleNavDrawer() {
  if (state().layout.largeDesktop) return;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  VelkiraShellChoices c = state().choices;
  c.navDrawerOpen = !state().layout.drawerOpen;
  publish(state().window, c);
}

void VelkiraAppShellNotifier::closeNavDrawer() {
  // Tests the stored choice, not what is shown.
  if (state().choices.navDrawerOpen == false) return;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  VelkiraShellChoices c = state().choices;
  c.navDrawerOpen = false;
  publish(state().window, c);
}

void VelkiraAppShellNotifier::closeOverlayDrawer() {
  const VelkiraAppShellState& s = state();
  if (!s.layout.drawerOpen || s.layout.largeDesktop || s.window.desktopNotCompact()) return;
  closeNavDrawer();
}

void VelkiraAppShellNotifier::toggleSideBar() {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  VelkiraShellChoices c = state().choices;
  // Unlike the drawer, the side bar flips its stored choice, whatever the layout currently shows.
  c.sideBarOpen = !c.sideBarOpen;
  publish(state().window, c);
}

void VelkiraAppShellNotifier::closeSideBar() {
  if (!state().choices.sideBarOpen) return;
  VelkiraShellChoices c = state().choices;
  c.sideBarOpen = false;
  publish(state().window, c);
}
