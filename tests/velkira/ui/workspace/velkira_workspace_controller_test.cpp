// The workspace's state without a display: the ratio's clamp and snap, which
// changes notify, the pin, unpin, swap and close transitions with the panes'
// side actions, the pinned-screen test and the handle's drag direction.
#include "velkira/src/ui/workspace/velkira_workspace_controller.h"

#include <gtest/gtest.h>

#include "platform/async/main_context.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/workspace/velkira_workspace_layout.h"

namespace {

using Pane = VelkiraWorkspacePaneType;
using Pos = VelkiraFixedPosition;

struct FakeScreen : VelkiraWorkspaceScreen {
  explicit FakeScreen(bool stack = false, std::optional<std::string> key = std::nullopt,
                      const void* identity = nullptr)
      : stack_(stack), key_(std::move(key)), identity_(identity) {}
  bool isStackScreen() const override { return stack_; }
  std::optional<std::string> workspaceKey() const override { return key_; }
  const void* workspaceIdentity() const override { return identity_; }
  bool stack_;
  std::optional<std::string> key_;
  const void* identity_;
};

struct OtherScreen : FakeScreen {
  using FakeScreen::FakeScreen;
};

std::shared_ptr<FakeScreen> screen(bool stack = false) {
  return std::make_shared<FakeScreen>(stack);
}

VelkiraSideAction action(const char* id) {
  return VelkiraSideAction{id, {}, id, {}};
}

class WorkspaceControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelkiraHapticX::resetCounts();
    sub_ = c_.addListener([this] { ++notified_; });
  }
  void TearDown() override { platform::drainMicrotasks(); }
  VelkiraWorkspaceController c_;
  int notified_ = 0;
  platform::Subscription sub_;
};

TEST_F(WorkspaceControllerTest, RatioIsClampedAndSnappedToHalfAndTheTwoThirdsMarks) {
  struct Row {
    double value;
    bool snap;
    double stored;
  } rows[] = {
      {0.19, false, 0.2},  {0.19, true, 0.2},     {0.81, false, 0.8},  {0.81, true, 0.8},
      {0.515, true, 0.5},  {0.515, false, 0.515}, {0.345, true, 0.33}, {0.675, true, 0.66},
      {0.35, true, 0.35},  {0.31, true, 0.31},    {0.481, true, 0.5},  {0.52, true, 0.52},
      {0.311, true, 0.33}, {0.6401, true, 0.66},  {0.2, true, 0.2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.value << (r.snap ? " snapped" : ""));
    c_.setSplitRatio(r.value, r.snap);
    EXPECT_DOUBLE_EQ(c_.splitRatio(), r.stored);
  }
}

TEST_F(WorkspaceControllerTest, OnlyARatioChangeNotifiesButAResetAlwaysDoes) {
  c_.setSplitRatio(0.3);
  c_.setSplitRatio(0.3);
  EXPECT_EQ(notified_, 1);
  c_.setSplitRatio(0.1);   // stored 0.2
  c_.setSplitRatio(0.15);  // still 0.2
  EXPECT_EQ(notified_, 2);
  c_.resetSplitRatio();
  c_.resetSplitRatio();
  EXPECT_EQ(notified_, 4);
  EXPECT_DOUBLE_EQ(c_.splitRatio(), 0.5);
  c_.snapCurrentSplitRatio();  // 0.5 stays 0.5
  EXPECT_EQ(notified_, 4);
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 2);
}

TEST_F(WorkspaceControllerTest, DraggingTheHandleMovesTheRatioTowardsTheFixedPaneSide) {
  struct Row {
    Pos position;
    double d;
    double ratio;
  } rows[] = {
      {Pos::left, 100, 0.4},  // fixed first: its pane grows, the dynamic share falls
      {Pos::left, -100, 0.6},  {Pos::top, 100, 0.4},
      {Pos::right, 100, 0.6},  // fixed second: the dynamic (first) pane grows
      {Pos::right, -100, 0.4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.position) << " " << r.d);
    c_.resetSplitRatio();
    bool fixedFirst = VelkiraWorkspaceLayout::fixedFirst(r.position);
    c_.adjustSplitRatio(VelkiraWorkspaceLayout::dragDelta(r.d, 1000, fixedFirst));
    EXPECT_NEAR(c_.splitRatio(), r.ratio, 1e-9);
  }
  // The Right key steps +0.05 whichever side the fixed pane is on.
  c_.resetSplitRatio();
  c_.adjustSplitRatio(VelkiraWorkspaceController::kKeyStep, true);
  EXPECT_NEAR(c_.splitRatio(), 0.55, 1e-9);
  // A zero length counts as one pixel rather than dividing by zero.
  EXPECT_DOUBLE_EQ(VelkiraWorkspaceLayout::dragDelta(0.25, 0, false), 0.25);
}

TEST_F(WorkspaceControllerTest, PinningTheOnlyScreenShowsItAloneOnTheLeftUntilNavigation) {
  auto lines = screen(true);
  c_.setDynamicScreen(lines);
  c_.setPaneActions(Pane::dynamicPane, {action("a")});
  notified_ = 0;
  c_.togglePin(*lines);
  EXPECT_EQ(c_.fixedScreen(), lines);
  EXPECT_EQ(c_.dynamicScreen(), nullptr);
  EXPECT_EQ(c_.fixedPosition(), Pos::left);
  EXPECT_EQ(c_.activePane(), Pane::fixedPane);
  EXPECT_FALSE(c_.paneActions().contains(Pane::dynamicPane));
  EXPECT_FALSE(c_.isSplit());
  EXPECT_FALSE(c_.isStackPinned());
  EXPECT_TRUE(c_.isScreenPinned(*lines));
  EXPECT_EQ(notified_, 1);

  auto contacts = screen(true);
  c_.setDynamicScreen(contacts);
  EXPECT_TRUE(c_.isSplit());
  EXPECT_TRUE(c_.isStackPinned());
  EXPECT_EQ(c_.activePane(), Pane::dynamicPane);
  EXPECT_TRUE(VelkiraWorkspaceLayout::fixedFirst(c_.fixedPosition()));

  // Pinned again alone, then unpinned: it becomes the dynamic screen.
  c_.closePane(Pane::dynamicPane);
  EXPECT_EQ(c_.dynamicScreen(), lines);
  EXPECT_EQ(c_.fixedScreen(), nullptr);
}

TEST_F(WorkspaceControllerTest, PinningTheDynamicScreenBesideAPinnedOneSwapsRolesAndSides) {
  auto a = screen(true);
  auto b = screen(true);
  c_.setDynamicScreen(b);
  c_.pinScreen(a);  // a fixed on the right, b dynamic
  ASSERT_TRUE(c_.isSplit());
  EXPECT_EQ(c_.fixedPosition(), Pos::right);
  EXPECT_EQ(c_.dynamicScreen(), b);
  c_.setPaneActions(Pane::fixedPane, {action("fixed")});
  c_.setPaneActions(Pane::dynamicPane, {action("dyn")});
  c_.setSplitRatio(0.3);

  c_.togglePin(*b);
  EXPECT_EQ(c_.fixedScreen(), b);
  EXPECT_EQ(c_.dynamicScreen(), a);
  EXPECT_EQ(c_.fixedPosition(), Pos::left);  // b stays first on screen
  EXPECT_EQ(c_.paneActions().at(Pane::fixedPane)[0].id, "dyn");
  EXPECT_EQ(c_.paneActions().at(Pane::dynamicPane)[0].id, "fixed");
  EXPECT_EQ(c_.activePane(), Pane::fixedPane);
  EXPECT_DOUBLE_EQ(c_.splitRatio(), 0.3);
  EXPECT_EQ((*c_.activePaneActions())[0].id, "dyn");

  // Unpinning the pinned screen of a split workspace drops it and its actions.
  c_.togglePin(*b);
  EXPECT_EQ(c_.fixedScreen(), nullptr);
  EXPECT_EQ(c_.dynamicScreen(), a);
  EXPECT_FALSE(c_.paneActions().contains(Pane::fixedPane));
  EXPECT_EQ(c_.activePane(), Pane::dynamicPane);
}

TEST_F(WorkspaceControllerTest, ClosingTheDynamicPaneLeavesTheFixedScreenWithItsActions) {
  auto dialer = screen(false);
  auto lines = screen(true);
  c_.setDynamicScreen(dialer);
  c_.pinScreen(lines);
  c_.setPaneActions(Pane::fixedPane, {action("keep")});
  c_.setPaneActions(Pane::dynamicPane, {action("drop")});
  c_.closePane(Pane::dynamicPane);
  EXPECT_EQ(c_.dynamicScreen(), lines);
  EXPECT_EQ(c_.fixedScreen(), nullptr);
  ASSERT_TRUE(c_.activePaneActions());
  EXPECT_EQ((*c_.activePaneActions())[0].id, "keep");

  // Closing the fixed pane of a split workspace keeps the dynamic screen.
  c_.pinScreen(dialer);
  c_.closeScreen(*dialer);
  EXPECT_EQ(c_.fixedScreen(), nullptr);
  EXPECT_EQ(c_.dynamicScreen(), lines);

  // unpin without a fixed screen does nothing at all.
  notified_ = 0;
  c_.unpin();
  EXPECT_EQ(notified_, 0);
}

TEST_F(WorkspaceControllerTest, AScreenIsPinnedByIdentityKeyOrTheSameControllerObject) {
  int controllerA = 0;
  int controllerB = 0;
  auto fixed = std::make_shared<FakeScreen>(true, "contacts", &controllerA);
  auto dynamic = std::make_shared<FakeScreen>(true, "lines", &controllerB);
  c_.setDynamicScreen(dynamic);
  c_.pinScreen(fixed);
  EXPECT_TRUE(c_.isScreenPinned(*fixed));
  EXPECT_FALSE(c_.isScreenPinned(*dynamic));
  EXPECT_TRUE(c_.isScreenPinned(FakeScreen(true, "contacts")));  // same key
  EXPECT_FALSE(c_.isScreenPinned(FakeScreen(true, "lines")));    // the dynamic one's key
  EXPECT_TRUE(c_.isScreenPinned(FakeScreen(true, std::nullopt, &controllerA)));
  // Same controller but another type: not the same screen.
  EXPECT_FALSE(c_.isScreenPinned(OtherScreen(true, std::nullopt, &controllerA)));
  EXPECT_FALSE(c_.isScreenPinned(FakeScreen(true)));
  EXPECT_FALSE(c_.isScreenPinned(FakeScreen(true, std::nullopt, &controllerB)));
}

TEST_F(WorkspaceControllerTest, SideActionsAndSilentUpdates) {
  auto a = screen();
  c_.setPaneActions(Pane::dynamicPane, {action("x")});
  EXPECT_EQ(notified_, 1);
  c_.setPaneActions(Pane::fixedPane, {});  // nothing to remove
  EXPECT_EQ(notified_, 1);
  c_.setPaneActions(Pane::dynamicPane, {});
  EXPECT_EQ(notified_, 2);
  EXPECT_FALSE(c_.activePaneActions());

  c_.attachScreensSilently(a);
  c_.attachScreensSilently(screen());  // there is one already
  c_.updateScreensSilently(std::nullopt, Pos::top);
  EXPECT_EQ(c_.dynamicScreen(), a);
  EXPECT_EQ(c_.fixedPosition(), Pos::top);
  EXPECT_EQ(notified_, 2);
  c_.setDynamicScreen(a);  // the same screen
  EXPECT_EQ(notified_, 2);
}

TEST(WorkspaceLayoutTest, SplitGeometryAxisAndHandle) {
  EXPECT_TRUE(VelkiraWorkspaceLayout::showsSplit(600, 450, true, true));
  EXPECT_FALSE(VelkiraWorkspaceLayout::showsSplit(599, 450, true, true));
  EXPECT_FALSE(VelkiraWorkspaceLayout::showsSplit(600, 449, true, true));
  EXPECT_FALSE(VelkiraWorkspaceLayout::showsSplit(1920, 1080, false, true));
  EXPECT_FALSE(VelkiraWorkspaceLayout::showsSplit(1920, 1080, true, false));

  // Ratio 0.3 is the dynamic share: fixed on the left takes 0.7 of 996.
  VelkiraSplitGeometry g = VelkiraWorkspaceLayout::split(1000, 0, 0.3, true, 4);
  EXPECT_DOUBLE_EQ(g.available, 1000);
  EXPECT_DOUBLE_EQ(g.firstLength, 700);
  EXPECT_DOUBLE_EQ(g.secondLength, 296);
  g = VelkiraWorkspaceLayout::split(1000, 8, 0.3, false, 8);
  EXPECT_DOUBLE_EQ(g.available, 984);
  EXPECT_DOUBLE_EQ(g.firstLength, 0.3 * 984);

  EXPECT_EQ(VelkiraWorkspaceLayout::hitExtent(0, std::nullopt), 4);
  EXPECT_EQ(VelkiraWorkspaceLayout::hitExtent(0, 3), 4);
  EXPECT_EQ(VelkiraWorkspaceLayout::hitExtent(0, 10), 10);
  EXPECT_EQ(VelkiraWorkspaceLayout::hitExtent(12, 10), 12);
  EXPECT_EQ(VelkiraWorkspaceLayout::gripThickness(4), 2);
  EXPECT_DOUBLE_EQ(VelkiraWorkspaceLayout::gripThickness(12), 4.2);
  EXPECT_EQ(VelkiraWorkspaceLayout::gripThickness(40), 6);

  using P = VelkiraDeviceProfile;
  for (P p : kVelkiraDeviceProfiles) {
    bool portrait = p == P::phoneLowResPortrait || p == P::phoneHighResPortrait ||
                    p == P::tabletPortrait || p == P::desktopPortrait;
    EXPECT_EQ(VelkiraWorkspaceController::resolveSplitAxis(p),
              portrait ? VelkiraSplitAxis::vertical : VelkiraSplitAxis::horizontal)
        << nameOf(p);
  }
}

}  // namespace
