#pragma once
// The application shell's view model: the window it stands in, the operator's
// drawer and side-bar choices, and the layout decided from both. Screens read
// the drawer's state from it (VelkiraAppShellScope of the framework: whether
// the drawer is shown, whether the window is a large desktop) and close an
// overlay drawer through it. One per state container: velkiraAppShellProvider.
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "velkira/src/ui/shell/velkira_shell_layout.h"
#include "velkira/src/ui/shell/velkira_shell_window.h"

struct VelkiraAppShellState {
  VelkiraShellWindow window;
  VelkiraShellChoices choices;
  VelkiraShellLayout layout;

  bool navDrawerOpen() const { return layout.drawerOpen; }
  bool largeDesktop() const { return layout.largeDesktop; }

  bool operator==(const VelkiraAppShellState&) const = default;
};

class VelkiraAppShellNotifier : public platform::state::Notifier<VelkiraAppShellState> {
 public:
  VelkiraAppShellNotifier();

  // Inputs from the shell's widget; each publishes only a change.
  void setWindow(const VelkiraShellWindow& window);
  void setMenuButtonAllowed(bool allowed);
  void setPaneActionCount(int count);

  // The menu button: nothing on a large desktop; otherwise the selection
  // haptic and the drawer's opposite of what is shown becomes the choice.
  void toggleNavDrawer();
  // When the choice is not already "closed": the haptic, and closed.
  void closeNavDrawer();
  // After a section was picked in the drawer or the footer: closes a shown
  // drawer unless the window is a large desktop or a desktop profile outside
  // the compact class (where the drawer is docked).
  void closeOverlayDrawer();
  void toggleSideBar();
  void closeSideBar();

 private:
  void publish(VelkiraShellWindow window, VelkiraShellChoices choices);
};

inline const platform::state::NotifierProvider<VelkiraAppShellNotifier> velkiraAppShellProvider{
    "velkiraAppShellProvider",
    [](platform::state::Ref&) { return std::make_shared<VelkiraAppShellNotifier>(); }};
