// A badge's text, visibility and text colour on a custom background.
#include "velkira/src/ui/widgets/velkira_badge_style.h"

#include <gtest/gtest.h>

namespace {

// Counts above 99 are cut to "99+", so 100 and 150 read the same. Only counts above zero are
// visible: 0 and -3 still get a label but stay hidden.
TEST(BadgeStyleTest, CountLabelAndVisibility) {
  struct Row {
    int count;
    const char* label;
    bool visible;
  } rows[] = {{0, "0", false},    {7, "7", true},     {99, "99", true},
              {100, "99+", true}, {150, "99+", true}, {-3, "-3", false}};
  for (const Row& r : rows) {
    EXPECT_EQ(VelkiraBadgeStyle::countLabel(r.count), r.label) << r.count;
    EXPECT_EQ(VelkiraBadgeStyle::countVisible(r.count), r.visible) << r.count;
  }
}

// The text colour depends on how light the background is, so one light and one dark colour cover
// both outcomes.
TEST(BadgeStyleTest, TextOnACustomBackground) {
  EXPECT_EQ(VelkiraBadgeStyle::textOn(0xFFFFF59D), velkira_colors::kBlack87);  // light yellow
  EXPECT_EQ(VelkiraBadgeStyle::textOn(0xFF1A237E), velkira_colors::kWhite);    // dark indigo
}

// The minimum size grows with the badge size, from 14 for small to 22 for large.
TEST(BadgeStyleTest, MetricsPerSize) {
  VelkiraBadgeMetrics small = VelkiraBadgeStyle::metrics(VelkiraBadgeSize::small);
  VelkiraBadgeMetrics large = VelkiraBadgeStyle::metrics(VelkiraBadgeSize::large);
  EXPECT_EQ(small.fontSize, 9);
  EXPECT_EQ(small.minSize, 14);
  EXPECT_EQ(large.paddingHorizontal, 8);
  EXPECT_EQ(large.minSize, 22);
}

}  // namespace
