// Opening a stack where it fits (VelkiraSideScreen::pushAdaptive) and the
// side action scope of a workspace pane, over a real workspace.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>

#include "platform/async/main_context.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/velkira/ui/workspace/workspace_scene.h"
#include "velkira/src/ui/navigation/velkira_side_screen.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/shell/velkira_side_action_scope.h"
#include "velkira/src/ui/workspace/velkira_workspace_pane.h"

namespace {

using namespace testing_support;
using namespace workspace_scene;

class AdaptiveUiTest : public ::testing::Test {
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

TEST_F(AdaptiveUiTest, WithoutPreferringTheStackASheetOpensAndTheTaskEndsWhenItCloses) {
  Scene s(1600, 900, VelkiraDeviceProfile::desktopLandscape);
  auto stack = VelkiraStackController::createWithWidget(std::make_shared<FormScreen>("Editar"));
  // From inside the lines stack, but not preferring it.
  auto open = VelkiraSideScreen::pushAdaptive(s.lines->stackScreen(), stack, false, s.controller);
  s.settle();
  auto sheets = VelkiraSideSheet::openSheets(s.frame.shell());
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->stack(), stack);
  EXPECT_EQ(sheets[0]->workspace(), s.controller);
  EXPECT_FALSE(open.isDone()) << "pending while the sheet is open";
  sheets[0]->close();
  s.settle();
  platform::drainMicrotasks();
  EXPECT_TRUE(open.isDone());
  EXPECT_FALSE(open.isFailed());
}

TEST_F(AdaptiveUiTest, PreferringTheStackPushesOntoTheStackAboveAndEndsOnALaterTurn) {
  Scene s(1600, 900, VelkiraDeviceProfile::desktopLandscape);
  s.settle();
  auto lines = s.lines->stack();
  ASSERT_EQ(lines->depth(), 1u);
  Gtk::Widget* root = lines->top()->screen;
  ASSERT_NE(root, nullptr);
  auto stack = VelkiraStackController::createWithWidget(std::make_shared<FormScreen>("Editar"));
  auto open = VelkiraSideScreen::pushAdaptive(*root, stack);
  EXPECT_EQ(lines->depth(), 2u) << "pushed onto the stack the caller stands in";
  EXPECT_FALSE(open.isDone()) << "not on this turn";
  platform::drainMicrotasks();
  EXPECT_TRUE(open.isDone());
  s.settle();
  EXPECT_TRUE(VelkiraSideSheet::openSheets(s.frame.shell()).empty()) << "no sheet";
}

TEST_F(AdaptiveUiTest, APanesSideActionScopeRegistersItsPaneAfterTheFrame) {
  Scene s(1600, 900, VelkiraDeviceProfile::desktopLandscape);
  // An entry the dialer pane's place had: the pane registers none, which
  // removes it, once it stands in the workspace and the frame is done.
  s.controller->setPaneActions(Pane::fixedPane, {VelkiraSideAction{"x", {0xE145}, "Otra", {}}});
  auto dialer = dialerPane();
  s.controller->pinScreen(dialer);
  EXPECT_EQ(s.controller->paneActions().count(Pane::fixedPane), 1u) << "not before the frame";
  s.settle();
  ASSERT_TRUE(runUntil([&] { return dialer->actionScope().registrations() > 0; }));
  EXPECT_EQ(dialer->actionScope().paneType(), Pane::fixedPane);
  EXPECT_EQ(dialer->actionScope().controller(), s.controller);
  EXPECT_EQ(s.controller->paneActions().count(Pane::fixedPane), 0u);
  EXPECT_EQ(dialer->fitted().get_parent(), &dialer->actionScope()) << "around the content";
}

TEST_F(AdaptiveUiTest, ASideActionScopeOutsideAnyWorkspaceRegistersNothing) {
  UiWindow window(800, 600);
  Gtk::Label child("contenido");
  VelkiraSideActionScope scope(child);
  window.show(scope);
  window.settle();
  platform::drainMicrotasks();
  EXPECT_EQ(scope.registrations(), 0);
  EXPECT_EQ(scope.controller(), nullptr);
  EXPECT_EQ(scope.paneType(), Pane::dynamicPane);
  EXPECT_EQ(child.get_parent(), &scope);
}

}  // namespace
