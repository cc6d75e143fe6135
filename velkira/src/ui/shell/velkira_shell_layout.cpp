#include "velkira/src/ui/shell/velkira_shell_layout.h"

#include "velkira/src/ui/shell/velkira_header_layout.h"

VelkiraShellLayout VelkiraShellLayout::decide(const VelkiraShellWindow& window,
                                              const VelkiraShellChoices& choices) {
  VelkiraShellLayout out;
  out.largeDesktop = window.largeDesktop();
  out.dockable = (window.isDesktop || out.largeDesktop) && !window.isCompact;
  out.drawerMode = out.dockable ? VelkiraDrawerMode::docked : VelkiraDrawerMode::overlay;
  if (out.largeDesktop) {
    out.drawerOpen = true;
  } else if (choices.navDrawerOpen) {
    out.drawerOpen = *choices.navDrawerOpen;
  } else {
    out.drawerOpen = out.dockable;
  }
  if (!out.dockable) {
    out.drawerFullWidth = window.isPhone || window.isTabletPortrait;
    out.drawerWidth = out.drawerFullWidth ? window.width : kDrawerWidth;
    out.drawerScrim = out.drawerOpen && !out.drawerFullWidth;
  }
  out.menuButton = VelkiraHeaderLayout::showsMenuButton(window, choices.menuButtonAllowed,
                                                        choices.hideMenuButtonOnLargeDesktop);
  out.footer = !out.drawerOpen && !out.menuButton;

  if (choices.paneActionCount > 0) {
    out.sideBar = window.preferDockedSideBar && !window.isCompact ? VelkiraSideBarMode::docked
                                                                  : VelkiraSideBarMode::overlay;
    out.sideBarPosition = window.sideBarPosition;
    out.sideBarAlignment = window.sideBarAlignment;
    out.sideBarWidth = window.sideBarWidth;
    out.sideBarPanelOpen = out.sideBar == VelkiraSideBarMode::overlay && choices.sideBarOpen;
  }
  return out;
}
