#pragma once
// The application shell's decisions for one window: where the drawer stands
// (docked beside the content or over it), whether it is shown, whether the
// header shows its menu button, whether the footer shows and how the side
// action bar is placed. A plain function of the window and the operator's
// choices, so every window class and profile is a row in a table test;
// VelkiraAppShell maps the result onto its widgets.
#include <optional>

#include "velkira/src/config/velkira_side_bar_alignment.h"
#include "velkira/src/config/velkira_side_bar_position.h"
#include "velkira/src/ui/shell/velkira_shell_window.h"

enum class VelkiraDrawerMode { docked, overlay };
enum class VelkiraSideBarMode { none, docked, overlay };

// What decides besides the window.
struct VelkiraShellChoices {
  // The header's own permission for a menu button (its showMenuButton input).
  bool menuButtonAllowed = true;
  // The shell's copy of the header always hides it on a large desktop.
  bool hideMenuButtonOnLargeDesktop = true;
  // The operator's last choice for the drawer; none means the default.
  std::optional<bool> navDrawerOpen;
  bool sideBarOpen = false;
  int paneActionCount = 0;
  bool operator==(const VelkiraShellChoices&) const = default;
};

struct VelkiraShellLayout {
  static constexpr double kDrawerWidth = 260;
  static constexpr int kScrimAlpha = 110;
  static constexpr int kAnimationMs = 200;

  bool largeDesktop = false;
  bool dockable = false;
  VelkiraDrawerMode drawerMode = VelkiraDrawerMode::overlay;
  bool drawerOpen = false;       // the drawer is shown
  bool drawerFullWidth = false;  // an overlay drawer across the window (phone, tablet portrait)
  double drawerWidth = kDrawerWidth;
  bool drawerScrim = false;  // an open overlay drawer that leaves content visible
  bool menuButton = false;   // the header shows its menu button
  bool footer = false;

  VelkiraSideBarMode sideBar = VelkiraSideBarMode::none;
  VelkiraSideBarPosition sideBarPosition = VelkiraSideBarPosition::left;
  VelkiraSideBarAlignment sideBarAlignment = VelkiraSideBarAlignment::center;
  double sideBarWidth = 64;
  bool sideBarPanelOpen = false;  // the overlay side bar's panel and scrim are shown

  static VelkiraShellLayout decide(const VelkiraShellWindow& window,
                                   const VelkiraShellChoices& choices);

  bool operator==(const VelkiraShellLayout&) const = default;
};
