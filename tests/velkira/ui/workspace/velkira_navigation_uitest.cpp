// Section panels, side screens, the dialer pane's controls, full-width sheets
// and the shell's unpin shortcut over a real workspace.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/velkira/ui/workspace/workspace_scene.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/navigation/velkira_side_screen.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/workspace/velkira_workspace_shell_hooks.h"

namespace {

using namespace testing_support;
using namespace workspace_scene;

// A feature screen that shows itself through a side screen with its own title.
class TitledScreen : public Gtk::Box, public VelkiraStackable {
 public:
  explicit TitledScreen(std::string stackTitle)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
        stackTitle_(std::move(stackTitle)),
        side_("Cuenta 101 editada", body_) {
    pack_start(side_, true, true);
    show_all();
  }
  std::string stackTitle() const override { return stackTitle_; }
  Gtk::Widget* stackContent() override { return this; }
  VelkiraSideScreen& side() { return side_; }

 private:
  std::string stackTitle_;
  Gtk::Label body_{"cuerpo"};
  VelkiraSideScreen side_;
};

class NavigationUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    VelkiraStackController::shared()->clear();
  }
  void TearDown() override {
    VelkiraStackController::shared()->clear();
    platform::drainMicrotasks();
  }
};

TEST_F(NavigationUiTest, ASectionPanelOffersCloseOnlyInASplitWorkspaceAndClosingRemovesIt) {
  Scene s(1920, 1080);
  VelkiraStackScreen& lines = s.lines->stackScreen();
  EXPECT_FALSE(isShown(lines.closeButton()));
  lines.closeAction();  // ignored while not split
  EXPECT_EQ(s.controller->dynamicScreen(), s.lines);

  auto contacts = sectionPanel("Contactos", "contacts");
  s.controller->pinScreen(contacts);
  s.settle();
  ASSERT_TRUE(s.controller->isSplit());
  EXPECT_TRUE(isShown(lines.closeButton()));
  EXPECT_EQ(accessibleName(lines.closeButton()), "Cerrar panel (Esc)");
  click(lines.closeButton());
  s.settle();
  EXPECT_FALSE(s.controller->isSplit());
  EXPECT_EQ(s.controller->dynamicScreen(), contacts);
  EXPECT_FALSE(isShown(*s.lines));
  EXPECT_TRUE(isShown(*contacts));
  EXPECT_FALSE(isShown(contacts->stackScreen().closeButton()));
}

TEST_F(NavigationUiTest, PinningASectionFromItsHeaderAndUnpinningWithTheShortcut) {
  platform::state::Container container;
  UiWindow window(1920, 1080);
  VelkiraHeaderBar header(container, "Tavrin Diduzav");
  VelkiraNavigationDrawer drawer(container, sampleSections(1), 1, [](int) {});
  auto controller = std::make_shared<VelkiraWorkspaceController>();
  auto lines = sectionPanel("Líneas", "lines");
  VelkiraWorkspaceContainer workspace(controller, lines);
  VelkiraAppShellParts parts;
  parts.headerBar = &header;
  parts.body = &workspace;
  parts.drawer = &drawer;
  VelkiraWorkspaceShellHooks::fill(parts, controller);
  VelkiraAppShell shell(container, parts);
  auto follow = VelkiraWorkspaceShellHooks::follow(shell, controller);
  window.show(shell);

  click(*findByName(lines->stackScreen(), "Fijar en espacio de trabajo"));
  window.settle();
  EXPECT_EQ(controller->fixedScreen(), lines);
  EXPECT_EQ(controller->fixedPosition(), VelkiraFixedPosition::left);
  auto contacts = sectionPanel("Contactos", "contacts");
  controller->setDynamicScreen(contacts);
  window.settle();
  ASSERT_TRUE(workspace.showsSplit());
  EXPECT_EQ(workspace.paneContent(VelkiraWorkspacePaneType::fixedPane), lines.get());
  EXPECT_TRUE(isShown(*findByName(lines->stackScreen(), "Desfijar de espacio de trabajo")));

  pressKey(shell, GDK_KEY_backslash, GDK_CONTROL_MASK);
  window.settle();
  EXPECT_FALSE(controller->isSplit());
  EXPECT_EQ(controller->dynamicScreen(), contacts);

  // Unpinning a section from its header only changes the workspace: no sheet.
  controller->pinScreen(lines);
  window.settle();
  ASSERT_TRUE(controller->isSplit());
  click(*findByName(lines->stackScreen(), "Desfijar de espacio de trabajo"));
  window.settle();
  EXPECT_FALSE(controller->isSplit());
  EXPECT_TRUE(VelkiraSideSheet::openSheets(shell).empty());

  // VelkiraNav.pop at the root of a split workspace unpins it.
  controller->pinScreen(lines);
  window.settle();
  EXPECT_TRUE(VelkiraNav::pop(lines->stackScreen()));
  EXPECT_FALSE(controller->isSplit());
  follow.cancel();
}

TEST_F(NavigationUiTest, ASideScreenRetitlesItsEntryAfterTheFrameAndOnlyOnce) {
  Scene s(1920, 1080);
  auto screen = std::make_shared<TitledScreen>("Editar");
  int notified = 0;
  auto sub = s.lines->stack()->addListener([&] { ++notified; });
  openSubscreen(s.lines->stackScreen(), screen);
  EXPECT_EQ(s.lines->stack()->top()->title, "Editar");
  s.settle();
  EXPECT_EQ(s.lines->stack()->top()->title, "Cuenta 101 editada");
  EXPECT_EQ(s.lines->stackScreen().titleLabel().get_text(), "Cuenta 101 editada");
  const int after = notified;
  screen->side().setTitle("Cuenta 101 editada");
  s.settle();
  EXPECT_EQ(notified, after);  // the same title: no update
  EXPECT_TRUE(isShown(*findLabel(*screen, "cuerpo")));
}

TEST_F(NavigationUiTest, TheDialerPanesControlsFollowPinningAndTheSplit) {
  {
    Scene s(1920, 1080);
    auto dialer = dialerPane();
    s.controller->setDynamicScreen(dialer);
    s.settle();
    EXPECT_TRUE(isShown(dialer->pinButton()));
    EXPECT_EQ(accessibleName(dialer->pinButton()), "Fijar panel en el espacio de trabajo (Cmd+\\)");
    EXPECT_FALSE(isShown(dialer->closeButton()));
    s.controller->pinScreen(s.lines);
    s.settle();
    EXPECT_TRUE(isShown(dialer->closeButton()));
    click(dialer->pinButton());  // pins the dialer: the roles swap
    s.settle();
    EXPECT_EQ(s.controller->fixedScreen(), dialer);
    EXPECT_EQ(accessibleName(dialer->pinButton()), "Desanclar panel (Cmd+\\)");
  }
  {
    // A phone forbids pinning: no pin button, and sheets cover the window.
    Scene s(400, 800, VelkiraDeviceProfile::phoneHighResPortrait);
    auto dialer = dialerPane();
    s.controller->setDynamicScreen(dialer);
    s.settle();
    EXPECT_FALSE(isShown(dialer->pinButton()));
    openSubscreen(dialer->fitted().content(), std::make_shared<FormScreen>("Nueva llamada"));
    s.settle();
    auto sheets = VelkiraSideSheet::openSheets(s.frame.shell());
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(sheets[0]->geometry().fullWidth);
    EXPECT_EQ(sheets[0]->surface().get_allocated_width(), 400);
    EXPECT_FALSE(isShown(sheets[0]->handle()));
    EXPECT_EQ(findByName(sheets[0]->stackScreen(), "Fijar en espacio de trabajo"), nullptr);
    // VelkiraNav.pop from a one-entry sheet closes it.
    VelkiraNav::pop(*VelkiraStackController::shared()->top()->screen);
    s.settle();
    EXPECT_TRUE(VelkiraSideSheet::openSheets(s.frame.shell()).empty());
  }
}

TEST_F(NavigationUiTest, DraggingTheSheetsEdgeWidensIt) {
  Scene s(1600, 900, VelkiraDeviceProfile::desktopLandscape);
  VelkiraSideScreen::show(s.lines->stackScreen(), std::make_shared<FormScreen>("Editar"),
                          s.controller);
  s.settle();
  auto sheets = VelkiraSideSheet::openSheets(s.frame.shell());
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->surface().get_allocated_width(), 720);
  VelkiraResizeHandle& edge = sheets[0]->handle();
  edge.dragBegin();
  edge.dragUpdate(-100, 0);
  edge.dragEnd();
  s.settle();
  EXPECT_EQ(sheets[0]->surface().get_allocated_width(), 820);

  // Closed while the workspace is split, the sheet leaves the shared stack as it was.
  s.controller->pinScreen(sectionPanel("Contactos", "contacts"));
  s.settle();
  sheets[0]->close();
  s.settle();
  EXPECT_EQ(VelkiraStackController::shared()->depth(), 1u);
}

}  // namespace
