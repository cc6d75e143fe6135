// The application shell's decisions as tables, without a display: for each
// window (classified with the built-in device definitions) and the operator's
// choices, where the drawer stands, whether it shows, and whether the header's
// menu button or the footer shows.
#include "velkira/src/ui/shell/velkira_shell_layout.h"

#include <gtest/gtest.h>

#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/shell/velkira_app_shell_notifier.h"
#include "velkira/src/ui/shell/velkira_shell_window.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"

namespace {

using Mode = VelkiraDrawerMode;

class ShellLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(VelkiraConfig::defaults()));
    VelkiraDeviceProfileManager::shared().resetForTesting();
    VelkiraDeviceProfileManager::shared().registerBaseDefaults(
        VelkiraConfig::defaults().deviceProfiles);
    VelkiraHapticX::resetCounts();
  }
  void TearDown() override {
    VelkiraFrameworkLink::reset();
    VelkiraDeviceProfileManager::shared().resetForTesting();
  }
  static VelkiraShellWindow window(double w, double h, double dpr = 1) {
    return VelkiraShellWindow::classify({w, h, dpr});
  }
  // The navigation shell allows a menu button except on phones and tablets.
  static VelkiraShellChoices navigationShell(const VelkiraShellWindow& w) {
    VelkiraShellChoices c;
    c.menuButtonAllowed = !(w.isPhone || w.isTablet);
    return c;
  }
};

TEST_F(ShellLayoutTest, EachWindowClassAndProfileWithTheNavigationShellsHeader) {
  struct Row {
    const char* what;
    double w, h, dpr;
    Mode mode;
    bool open, fullWidth, scrim, menuButton, footer, large;
  } rows[] = {
      // tablet landscape: overlay drawer, closed; no menu button, so the footer shows
      {"1280x720", 1280, 720, 1, Mode::overlay, false, false, false, false, true, false},
      // desktop landscape: docked and open; the menu button hides it, no footer
      {"1920x1080", 1920, 1080, 1, Mode::docked, true, false, false, true, false, false},
      // large desktop: always docked and open, no menu button, no footer
      {"2560x1440", 2560, 1440, 1, Mode::docked, true, false, false, false, false, true},
      // a phone: full-width overlay drawer, closed, and the footer
      {"phone 360x640", 360, 640, 2, Mode::overlay, false, true, false, false, true, false},
      // tablet portrait: full width as well
      {"600x960", 600, 960, 1, Mode::overlay, false, true, false, false, true, false},
      // desktop portrait: docked
      {"1080x1920", 1080, 1920, 1, Mode::docked, true, false, false, true, false, false},
  };
  for (const Row& r : rows) {
    VelkiraShellWindow w = window(r.w, r.h, r.dpr);
    VelkiraShellLayout l = VelkiraShellLayout::decide(w, navigationShell(w));
    SCOPED_TRACE(r.what);
    EXPECT_EQ(l.drawerMode, r.mode);
    EXPECT_EQ(l.drawerOpen, r.open);
    EXPECT_EQ(l.drawerFullWidth, r.fullWidth);
    EXPECT_EQ(l.drawerScrim, r.scrim);
    EXPECT_EQ(l.menuButton, r.menuButton);
    EXPECT_EQ(l.footer, r.footer);
    EXPECT_EQ(l.largeDesktop, r.large);
    EXPECT_EQ(l.drawerWidth, r.fullWidth ? r.w : 260);
  }
}

TEST_F(ShellLayoutTest, TheOperatorsChoiceOverridesTheDefaultExceptOnALargeDesktop) {
  struct Row {
    const char* what;
    VelkiraShellWindow w;
    std::optional<bool> choice;
    bool open, scrim, footer;
  };
  VelkiraShellWindow tablet = window(1280, 720), desktop = window(1920, 1080),
                     large = window(2560, 1440), phone = window(360, 640, 2);
  // A desktop profile narrower than 600 is compact: the drawer is an overlay.
  VelkiraShellWindow narrowDesktop = desktop;
  narrowDesktop.width = 560;
  narrowDesktop.isCompact = true;
  Row rows[] = {
      {"tablet opened", tablet, true, true, true, false},
      {"tablet closed", tablet, false, false, false, true},
      {"desktop closed", desktop, false, false, false, false},
      {"desktop reopened", desktop, true, true, false, false},
      {"large desktop closed", large, false, true, false, false},
      {"phone opened", phone, true, true, false, false},
      {"narrow desktop default", narrowDesktop, std::nullopt, false, false, false},
      {"narrow desktop opened", narrowDesktop, true, true, true, false},
  };
  for (const Row& r : rows) {
    VelkiraShellChoices c = navigationShell(r.w);
    c.navDrawerOpen = r.choice;
    VelkiraShellLayout l = VelkiraShellLayout::decide(r.w, c);
    SCOPED_TRACE(r.what);
    EXPECT_EQ(l.drawerOpen, r.open);
    EXPECT_EQ(l.drawerScrim, r.scrim);
    EXPECT_EQ(l.footer, r.footer);
  }
  // A docked desktop drawer stays 260 wide when a narrow window turns it into an overlay.
  EXPECT_EQ(VelkiraShellLayout::decide(narrowDesktop, {}).drawerMode, Mode::overlay);
  EXPECT_EQ(VelkiraShellLayout::decide(narrowDesktop, {}).drawerWidth, 260);
}

TEST_F(ShellLayoutTest, FooterOnlyWithoutDrawerAndWithoutMenuButton) {
  VelkiraShellWindow tablet = window(1280, 720);
  VelkiraShellChoices allowed;  // a header that may show its menu button
  VelkiraShellLayout l = VelkiraShellLayout::decide(tablet, allowed);
  EXPECT_TRUE(l.menuButton);
  EXPECT_FALSE(l.footer);
  allowed.navDrawerOpen = true;
  EXPECT_FALSE(VelkiraShellLayout::decide(tablet, allowed).footer);
}

TEST_F(ShellLayoutTest, SideBarFollowsTheProfileAndOnlyWithPaneActions) {
  VelkiraShellWindow desktop = window(1920, 1080);  // prefers a docked bar
  VelkiraShellWindow tabletPortrait = window(600, 960);
  VelkiraShellChoices none, some;
  some.paneActionCount = 2;
  EXPECT_EQ(VelkiraShellLayout::decide(desktop, none).sideBar, VelkiraSideBarMode::none);
  VelkiraShellLayout docked = VelkiraShellLayout::decide(desktop, some);
  EXPECT_EQ(docked.sideBar, VelkiraSideBarMode::docked);
  EXPECT_EQ(docked.sideBarWidth, 80);
  EXPECT_EQ(docked.sideBarPosition, VelkiraSideBarPosition::right);
  EXPECT_EQ(docked.sideBarAlignment, VelkiraSideBarAlignment::top);
  EXPECT_FALSE(docked.sideBarPanelOpen);  // a docked bar has no panel

  VelkiraShellLayout overlay = VelkiraShellLayout::decide(tabletPortrait, some);
  EXPECT_EQ(overlay.sideBar, VelkiraSideBarMode::overlay);
  EXPECT_FALSE(overlay.sideBarPanelOpen);
  some.sideBarOpen = true;
  EXPECT_TRUE(VelkiraShellLayout::decide(tabletPortrait, some).sideBarPanelOpen);

  VelkiraShellWindow compactDesktop = desktop;
  compactDesktop.isCompact = true;
  EXPECT_EQ(VelkiraShellLayout::decide(compactDesktop, some).sideBar, VelkiraSideBarMode::overlay);
}

TEST_F(ShellLayoutTest, NotifierKeepsTheChoiceAcrossResizesAndPublishesOnlyChanges) {
  VelkiraAppShellNotifier shell;
  int published = 0;
  auto sub = shell.addListener([&](const auto&, const auto&) { ++published; });
  shell.setMenuButtonAllowed(false);
  shell.setWindow(window(1280, 720));
  int afterSetup = published;
  shell.setWindow(window(1280, 720));  // the same window again
  EXPECT_EQ(published, afterSetup);

  EXPECT_FALSE(shell.state().navDrawerOpen());
  shell.toggleNavDrawer();
  EXPECT_TRUE(shell.state().navDrawerOpen());
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 1);
  // A larger tablet window keeps the operator's choice.
  shell.setWindow(window(1366, 768));
  EXPECT_TRUE(shell.state().navDrawerOpen());

  // A section picked in the overlay drawer closes it; a second close does nothing.
  shell.closeOverlayDrawer();
  EXPECT_FALSE(shell.state().navDrawerOpen());
  EXPECT_TRUE(shell.state().layout.footer);
  shell.closeNavDrawer();
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 2);
}

TEST_F(ShellLayoutTest, NotifierNeverClosesADockedOrLargeDesktopDrawer) {
  VelkiraAppShellNotifier shell;
  shell.setWindow(window(1920, 1080));
  EXPECT_TRUE(shell.state().navDrawerOpen());
  shell.closeOverlayDrawer();  // a section picked in the docked drawer
  EXPECT_TRUE(shell.state().navDrawerOpen());
  shell.toggleNavDrawer();  // the menu button still hides it
  EXPECT_FALSE(shell.state().navDrawerOpen());

  shell.setWindow(window(2560, 1440));
  EXPECT_TRUE(shell.state().navDrawerOpen());
  VelkiraHapticX::resetCounts();
  shell.toggleNavDrawer();  // does nothing, not even the haptic
  EXPECT_TRUE(shell.state().navDrawerOpen());
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 0);
}

TEST_F(ShellLayoutTest, SideBarToggleAndClose) {
  VelkiraAppShellNotifier shell;
  shell.setWindow(window(600, 960));
  shell.setPaneActionCount(1);
  shell.toggleSideBar();
  EXPECT_TRUE(shell.state().layout.sideBarPanelOpen);
  VelkiraHapticX::resetCounts();
  shell.closeSideBar();  // no haptic
  EXPECT_FALSE(shell.state().layout.sideBarPanelOpen);
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 0);
}

}  // namespace
