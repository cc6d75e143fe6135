// Stacks, the side sheet's width, the headers' sizes and content fitting
// without a display.
#include "velkira/src/ui/navigation/velkira_stack_controller.h"

#include <gtest/gtest.h>

#include "platform/async/main_context.h"
#include "velkira/src/ui/navigation/velkira_side_sheet_geometry.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/workspace/velkira_overflow_fit.h"
#include "velkira/src/ui/workspace/velkira_pane_header_metrics.h"

namespace {

struct FakeStackable : VelkiraStackable {
  explicit FakeStackable(std::string t, std::optional<std::string> s = std::nullopt)
      : title(std::move(t)), subtitle(std::move(s)) {}
  std::string stackTitle() const override { return title; }
  std::optional<std::string> stackSubtitle() const override { return subtitle; }
  VelkiraOverflowBehavior overflowBehavior() const override { return behavior; }
  Gtk::Widget* stackContent() override { return nullptr; }
  std::string title;
  std::optional<std::string> subtitle;
  VelkiraOverflowBehavior behavior = VelkiraOverflowBehavior::none;
};

class StackControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelkiraHapticX::resetCounts();
    stack_ = VelkiraStackController::create(std::make_shared<FakeStackable>("Líneas"));
    sub_ = stack_->addListener([this] { ++notified_; });
  }
  void TearDown() override { platform::drainMicrotasks(); }
  int haptics() const { return VelkiraHapticX::count(VelkiraHaptic::selection); }
  std::shared_ptr<VelkiraStackController> stack_;
  int notified_ = 0;
  platform::Subscription sub_;
};

TEST_F(StackControllerTest, PopAndPopToRootDoNothingAtTheRoot) {
  EXPECT_FALSE(stack_->pop());
  stack_->popToRoot();
  EXPECT_EQ(stack_->depth(), 1u);
  EXPECT_EQ(notified_, 0);
  EXPECT_EQ(haptics(), 0);

  stack_->push(std::make_shared<FakeStackable>("Editar", "Cuenta 1"));
  stack_->push(std::make_shared<FakeStackable>("Códecs"));
  EXPECT_EQ(stack_->top()->title, "Códecs");
  EXPECT_TRUE(stack_->pop());
  EXPECT_EQ(stack_->top()->subtitle, "Cuenta 1");
  stack_->push(std::make_shared<FakeStackable>("Códecs"));
  stack_->popToRoot();
  EXPECT_EQ(stack_->depth(), 1u);
  EXPECT_EQ(stack_->top()->title, "Líneas");
  EXPECT_EQ(notified_, 5);
  EXPECT_EQ(haptics(), 5);
}

TEST_F(StackControllerTest, ClearAndPushNotifiesOnceAndTheArgumentsWinOverTheStackable) {
  auto s = std::make_shared<FakeStackable>("Propio");
  s->behavior = VelkiraOverflowBehavior::scaleToFit;
  VelkiraStackPush args;
  args.title = "Dado";
  stack_->push(s, args);
  EXPECT_EQ(stack_->top()->title, "Dado");
  EXPECT_EQ(stack_->top()->overflowBehavior, VelkiraOverflowBehavior::scaleToFit);
  notified_ = 0;
  stack_->clearAndPush(std::make_shared<FakeStackable>("Solo"));
  EXPECT_EQ(notified_, 1);
  ASSERT_EQ(stack_->depth(), 1u);
  EXPECT_EQ(stack_->top()->title, "Solo");
  stack_->clear();
  stack_->clear();
  EXPECT_EQ(notified_, 2);
  EXPECT_TRUE(stack_->isEmpty());
  stack_->updateTop("Nada");  // an empty stack: nothing
  EXPECT_EQ(notified_, 2);
}

TEST_F(StackControllerTest, UpdateTopAndUpdateRootKeepTheEntryKey) {
  stack_->push(std::make_shared<FakeStackable>("Editar", "Cuenta 1"));
  const auto key = stack_->top()->key;
  stack_->updateTop("Editar cuenta");
  EXPECT_EQ(stack_->top()->title, "Editar cuenta");
  EXPECT_EQ(stack_->top()->subtitle, "Cuenta 1");  // kept without a new one
  EXPECT_EQ(stack_->top()->key, key);
  stack_->updateTop("Editar cuenta", "Cuenta 2");
  EXPECT_EQ(stack_->top()->subtitle, "Cuenta 2");

  const auto rootKey = stack_->entries().front().key;
  auto next = std::make_shared<FakeStackable>("Otra raíz");
  stack_->updateRootScreen(next);
  EXPECT_EQ(stack_->entries().front().key, rootKey);
  EXPECT_EQ(stack_->entries().front().stackable, next);
  EXPECT_EQ(stack_->entries().front().title, "Líneas");  // the root's own title stays

  auto empty = std::make_shared<VelkiraStackController>();
  int n = 0;
  auto sub = empty->addListener([&] { ++n; });
  empty->updateRootScreen(next);
  EXPECT_EQ(empty->depth(), 1u);
  EXPECT_EQ(n, 0);
}

TEST_F(StackControllerTest, PoppedScreensLiveUntilTheCurrentStepEnds) {
  auto s = std::make_shared<FakeStackable>("Editar");
  std::weak_ptr<FakeStackable> weak = s;
  stack_->push(std::move(s));
  stack_->pop();
  EXPECT_FALSE(weak.expired());  // the pop may have come from its own button
  platform::drainMicrotasks();
  EXPECT_TRUE(weak.expired());
}

TEST(SideSheetGeometryTest, WidthsDragsAndBounds) {
  VelkiraSideSheetWindow desktop{1600, false, true, false, false};
  auto g = VelkiraSideSheetGeometry::decide(desktop, std::nullopt);
  EXPECT_FALSE(g.fullWidth);
  EXPECT_DOUBLE_EQ(g.width, 720);
  double dragged = VelkiraSideSheetGeometry::drag(desktop, std::nullopt, -100);  // 100 to the left
  EXPECT_DOUBLE_EQ(dragged, 820);
  EXPECT_DOUBLE_EQ(VelkiraSideSheetGeometry::decide(desktop, dragged).width, 820);
  EXPECT_DOUBLE_EQ(VelkiraSideSheetGeometry::drag(desktop, dragged, 2000), 340);
  EXPECT_DOUBLE_EQ(VelkiraSideSheetGeometry::drag(desktop, dragged, -2000), 1360);

  // A desktop in portrait opens at 0.9 (the layout allows up to 0.95), but a
  // drag stays within 0.85 like everywhere else: the first one clamps it.
  VelkiraSideSheetWindow portrait{1000, false, true, false, true};
  EXPECT_DOUBLE_EQ(VelkiraSideSheetGeometry::decide(portrait, std::nullopt).width, 900);
  EXPECT_DOUBLE_EQ(VelkiraSideSheetGeometry::decide(portrait, 950.0).width, 950);
  const struct {
    double d;
    double width;
  } drags[] = {{-10, 850}, {-500, 850}, {10, 850}, {60, 840}, {2000, 340}};
  for (const auto& drag : drags) {
    SCOPED_TRACE(drag.d);
    const double dragged = VelkiraSideSheetGeometry::drag(portrait, std::nullopt, drag.d);
    EXPECT_DOUBLE_EQ(dragged, drag.width);
    EXPECT_DOUBLE_EQ(VelkiraSideSheetGeometry::decide(portrait, dragged).width, drag.width);
  }

  struct Full {
    const char* what;
    VelkiraSideSheetWindow w;
  } full[] = {
      {"599 wide", {599, false, true, false, false}},
      {"compact", {800, true, true, false, false}},
      {"no pinning", {1600, false, false, false, false}},
      {"tablet portrait", {800, false, true, true, false}},
  };
  for (const Full& f : full) {
    auto fg = VelkiraSideSheetGeometry::decide(f.w, 500.0);
    EXPECT_TRUE(fg.fullWidth) << f.what;
    EXPECT_DOUBLE_EQ(fg.width, f.w.width) << f.what;
  }
  // Narrow but not full width: the lower bound holds.
  EXPECT_DOUBLE_EQ(VelkiraSideSheetGeometry::decide({600, false, true, false, false}, {}).width,
                   340);
}

TEST(PaneHeaderMetricsTest, DesktopAndTouchSizes) {
  auto d = VelkiraPaneHeaderMetrics::pane(24.0, false);
  EXPECT_DOUBLE_EQ(d.height, 24);
  EXPECT_DOUBLE_EQ(d.buttonSize, 24);
  EXPECT_DOUBLE_EQ(d.iconSize, 13.2);
  auto t = VelkiraPaneHeaderMetrics::pane(24.0, true);
  EXPECT_DOUBLE_EQ(t.height, 44);
  EXPECT_DOUBLE_EQ(t.buttonSize, 44);
  EXPECT_DOUBLE_EQ(t.iconSize, 21.12);

  auto s = VelkiraPaneHeaderMetrics::stack(std::nullopt, true, false);
  EXPECT_DOUBLE_EQ(s.height, 44);
  EXPECT_TRUE(s.showsSubtitle);
  auto low = VelkiraPaneHeaderMetrics::stack(30.0, false, false);
  EXPECT_DOUBLE_EQ(low.height, 30);
  EXPECT_FALSE(low.showsSubtitle);
}

TEST(OverflowFitTest, ScaleToFitWithADesignSize) {
  const VelkiraDesignSize dialer{360, 680};
  auto big = VelkiraOverflowFit::compute(VelkiraOverflowBehavior::scaleToFit, 800, 900, dialer, {});
  EXPECT_DOUBLE_EQ(big.layoutWidth, 800);
  EXPECT_DOUBLE_EQ(big.layoutHeight, 900);
  EXPECT_DOUBLE_EQ(big.scale, 1);

  auto narrow =
      VelkiraOverflowFit::compute(VelkiraOverflowBehavior::scaleToFit, 300, 900, dialer, {});
  EXPECT_DOUBLE_EQ(narrow.layoutWidth, 360);
  EXPECT_DOUBLE_EQ(narrow.layoutHeight, 680);
  EXPECT_DOUBLE_EQ(narrow.scale, 300.0 / 360.0);
  EXPECT_DOUBLE_EQ(narrow.width(), 300);
  EXPECT_DOUBLE_EQ(narrow.y, 0);  // top

  // Wider than the design but too low: scaled by the height, centred.
  auto low = VelkiraOverflowFit::compute(VelkiraOverflowBehavior::scaleToFit, 800, 340, dialer, {});
  EXPECT_DOUBLE_EQ(low.scale, 0.5);
  EXPECT_DOUBLE_EQ(low.x, (800 - 180) / 2.0);
  // Never scaled up without a design size.
  auto small = VelkiraOverflowFit::compute(VelkiraOverflowBehavior::scaleToFit, 800, 900,
                                           std::nullopt, {200, 100});
  EXPECT_DOUBLE_EQ(small.scale, 1);
  EXPECT_TRUE(
      VelkiraOverflowFit::compute(VelkiraOverflowBehavior::scaleDownOrScroll, 0, 0, dialer, {})
          .scrolls);
}

}  // namespace
