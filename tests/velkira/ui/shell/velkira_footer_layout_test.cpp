// The footer's arithmetic as tables, without a display: how many sections
// fit, what goes behind "Más", which destination is selected, and the widths
// of a centred bar.
#include "velkira/src/ui/shell/velkira_footer_layout.h"

#include <gtest/gtest.h>

namespace {

VelkiraFooterInputs five(double width, int selected = 0) {
  VelkiraFooterInputs in;
  in.itemWidths = {80, 80, 80, 80, 80};
  in.moreWidth = 64;  // "Más" measures below 80
  in.availableWidth = width;
  in.selectedIndex = selected;
  return in;
}

TEST(FooterLayoutTest, ItemWidthIsTheLabelPlus16Clamped) {
  EXPECT_EQ(VelkiraFooterLayout::itemWidth(10), 64);
  EXPECT_EQ(VelkiraFooterLayout::itemWidth(48), 64);
  EXPECT_EQ(VelkiraFooterLayout::itemWidth(64), 80);
  EXPECT_EQ(VelkiraFooterLayout::itemWidth(400), 320);
}

TEST(FooterLayoutTest, SlotsThatFitTheWidth) {
  struct Row {
    const char* what;
    VelkiraFooterInputs in;
    int slots, shown;
    bool overflow;
  };
  VelkiraFooterInputs three = five(2000);
  three.maxVisibleItems = 3;
  VelkiraFooterInputs wideMore = five(300);
  wideMore.moreWidth = 120;  // a long "more" label makes every slot wider
  VelkiraFooterInputs none = five(500);
  none.itemWidths.clear();
  VelkiraFooterInputs one = five(10);
  one.itemWidths = {80};
  VelkiraFooterInputs limitOne = five(2000);
  limitOne.maxVisibleItems = 0;  // clamped up to 1
  VelkiraFooterInputs unbounded = five(0);
  unbounded.windowWidth = 400;  // no width offered: the window's
  Row rows[] = {
      {"all fit at 400", five(400), 5, 5, false},
      {"W=300: two and more", five(300), 3, 2, true},
      {"W=100: one and more", five(100), 2, 1, true},
      {"W=319: 4 x 80 does not fit", five(319), 3, 2, true},
      {"W=320: 4 x 80 fits", five(320), 4, 3, true},
      {"limit 3 on a wide window", three, 3, 2, true},
      {"wide more label", wideMore, 2, 1, true},
      {"no items", none, 0, 0, false},
      {"one item, no room", one, 1, 1, false},
      {"limit clamped to 1", limitOne, 1, 0, true},
      {"unbounded width", unbounded, 5, 5, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    VelkiraFooterLayout l = VelkiraFooterLayout::compute(r.in);
    EXPECT_EQ(l.slots, r.slots);
    EXPECT_EQ(l.shownItems, r.shown);
    EXPECT_EQ(l.overflow, r.overflow);
  }
}

TEST(FooterLayoutTest, CurrentSectionBehindMoreSelectsMore) {
  struct Row {
    int selected, destination;
    bool more;
  } rows[] = {{0, 0, false}, {1, 1, false}, {2, 2, true}, {3, 2, true}, {4, 2, true}};
  for (const Row& r : rows) {
    VelkiraFooterLayout l = VelkiraFooterLayout::compute(five(300, r.selected));
    EXPECT_EQ(l.selectedDestination, r.destination) << r.selected;
    EXPECT_EQ(l.moreSelected, r.more) << r.selected;
  }
  // Without overflow an index out of range is clamped.
  EXPECT_EQ(VelkiraFooterLayout::compute(five(1000, 9)).selectedDestination, 4);
  EXPECT_EQ(VelkiraFooterLayout::compute(five(1000, -2)).selectedDestination, 0);
}

TEST(FooterLayoutTest, CentredSlotsCountAtLeastTheMinimumAndTheBarStaysInRange) {
  struct Row {
    const char* what;
    double width;
    int slots;
    double slot, bar;
  } rows[] = {
      // every slot counts 96 wide: five need 480
      {"wide", 1920, 5, 96, 480},
      {"W=400: four slots of 96", 400, 4, 96, 384},
      // narrower than 200: the bar is 200 wide, the count uses 200
      {"W=150", 150, 2, 96, 200},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    VelkiraFooterInputs in = five(r.width);
    in.centred = true;
    VelkiraFooterLayout l = VelkiraFooterLayout::compute(in);
    EXPECT_EQ(l.slots, r.slots);
    EXPECT_EQ(l.slotWidth, r.slot);
    EXPECT_EQ(l.barWidth, r.bar);
  }
  // A very wide slot is capped at 1200 for the whole bar.
  VelkiraFooterInputs in = five(3000);
  in.centred = true;
  in.itemWidths = {320, 320, 320, 320, 320};
  VelkiraFooterLayout l = VelkiraFooterLayout::compute(in);
  EXPECT_EQ(l.slots, 3);  // 4 x 320 = 1280 exceeds the 1200 the count allows
  EXPECT_EQ(l.barWidth, 960);
}

}  // namespace
