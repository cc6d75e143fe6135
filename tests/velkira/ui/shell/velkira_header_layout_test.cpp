// The header's decisions without a display: which entries exist, which stay
// visible when they collapse behind the toggle, the toggle's badge and
// tooltip, and the menu button's presence, icon and tooltip.
#include "velkira/src/ui/shell/velkira_header_layout.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Kind = VelkiraHeaderEntry::Kind;

// The default type keeps an item as an entry even when its count is 0, so a row of counts yields
// one entry per number. A dynamicOnMessage item with count 0 is dropped instead.
VelkiraNotificationItem item(int count,
                             VelkiraNotificationType type = VelkiraNotificationType::staticAlways) {
  VelkiraNotificationItem i;
  i.count = count;
  i.type = type;
  i.tooltip = "x";
  return i;
}

// n notification entries with the given counts.
std::vector<VelkiraHeaderEntry> entries(std::vector<int> counts) {
  std::vector<VelkiraNotificationItem> items;
  for (int c : counts) items.push_back(item(c));
  // With no quick actions ahead of them and none dropped, entry i carries counts[i], so the
  // positions in a row's shown list can be read straight against its counts.
  return VelkiraHeaderLayout::entries({}, items);
}

TEST(HeaderLayoutTest, EntriesAreQuickActionsThenTheShownNotifications) {
  std::vector<VelkiraQuickAction> quick(2);
  std::vector<VelkiraNotificationItem> items = {
      item(0, VelkiraNotificationType::dynamicOnMessage),  // not an entry
      item(0),                                             // always: an entry without a count
      item(3, VelkiraNotificationType::dynamicOnMessage),
  };
  auto e = VelkiraHeaderLayout::entries(quick, items);
  // The second field is the position in the entry's own source list, not in the result: the first
  // item is dropped, yet the next keeps index 1. Quick actions carry a count of 0.
  std::vector<VelkiraHeaderEntry> expected = {{Kind::quickAction, 0, 0},
                                              {Kind::quickAction, 1, 0},
                                              {Kind::notification, 1, 0},
                                              {Kind::notification, 2, 3}};
  EXPECT_EQ(e, expected);
}

// The toggle takes one of the m places, so m - 1 entries stay, taken from the end. With m=3 and
// counts 1, 2, 4, 8, 16, entries 3 and 4 stay and the hidden ones sum to 1 + 2 + 4 = 7. With m=1
// the toggle stands alone and both counts are hidden, 4 + 4 = 8.
TEST(HeaderLayoutTest, CollapsingShowsTheLastMMinusOneAndSumsTheHiddenCounts) {
  struct Row {
    const char* what;
    std::vector<int> counts;
    // Absent and zero both mean no limit. Collapsing also needs more entries than m, so three
    // entries with m=3 all stay and there is no toggle text.
    std::optional<int64_t> m;
    bool expanded;
    bool collapsing;
    std::vector<std::size_t> shown;
    // The sum stays 7 when the row is expanded, although nothing is hidden then. The badge needs
    // both the collapsed state and a sum above zero.
    int hidden;
    bool badge;
    // The number in the tooltip is the total of entries, not of those hidden: 5 where three are
    // hidden.
    const char* tooltip;
  } rows[] = {
      {"m=3 of five", {1, 2, 4, 8, 16}, 3, false, true, {3, 4}, 7, true, "Ver más acciones (5)"},
      {"m=3 expanded",
       {1, 2, 4, 8, 16},
       3,
       true,
       true,
       {0, 1, 2, 3, 4},
       7,
       false,
       "Colapsar acciones"},
      {"hidden counts zero",
       {0, 0, 0, 5, 5},
       3,
       false,
       true,
       {3, 4},
       0,
       false,
       "Ver más acciones (5)"},
      {"m=1 of two", {4, 4}, 1, false, true, {}, 8, true, "Ver más acciones (2)"},
      {"m equal to n", {1, 1, 1}, 3, false, false, {0, 1, 2}, 0, false, ""},
      {"m above n", {1, 1}, 5, false, false, {0, 1}, 0, false, ""},
      {"m absent", {1, 1, 1}, std::nullopt, false, false, {0, 1, 2}, 0, false, ""},
      {"m zero", {1, 1, 1}, 0, false, false, {0, 1, 2}, 0, false, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    VelkiraHeaderActions a = VelkiraHeaderLayout::actions(entries(r.counts), r.m, r.expanded);
    EXPECT_EQ(a.collapsing, r.collapsing);
    EXPECT_EQ(a.shown, r.shown);
    EXPECT_EQ(a.hiddenCount, r.hidden);
    EXPECT_EQ(a.toggleBadge, r.badge);
    EXPECT_EQ(a.toggleTooltip, r.tooltip);
  }
}

TEST(HeaderLayoutTest, TheSectionsMaximumWinsOverTheProfilesTokens) {
  EXPECT_EQ(VelkiraHeaderLayout::maxVisible(2, 4), 2);
  EXPECT_EQ(VelkiraHeaderLayout::maxVisible(std::nullopt, 4), 4);
  // No limit from either source stays absent, which actions() takes as no collapsing.
  EXPECT_EQ(VelkiraHeaderLayout::maxVisible(std::nullopt, std::nullopt), std::nullopt);
}

TEST(HeaderLayoutTest, MenuButtonPresenceIconAndTooltip) {
  VelkiraShellWindow desktop;
  desktop.isDesktop = true;
  desktop.diagonalInches = 13;
  // A copy of the desktop, so the diagonal alone makes the two rows differ.
  VelkiraShellWindow large = desktop;
  large.diagonalInches = 16;  // a desktop over 15 inches counts as large
  VelkiraShellWindow phone;
  phone.isPhone = true;
  VelkiraShellWindow tablet;
  tablet.isTablet = true;

  struct Row {
    const char* what;
    VelkiraShellWindow w;
    // hideOnLarge removes the button only on a large desktop, while allowed=false removes it on an
    // ordinary one too. moreVert changes the icon only on phones and tablets, where it wins over
    // the open state; the tooltip still follows open.
    bool allowed, hideOnLarge, moreVert, open;
    bool shown;
    VelkiraIcon icon;
    const char* tooltip;
  } rows[] = {
      {"desktop closed", desktop, true, true, false, false, true, VelkiraIcons::menu,
       "Abrir navegación"},
      {"desktop open", desktop, true, true, false, true, true, VelkiraIcons::menuOpen,
       "Cerrar navegación"},
      {"not allowed", desktop, false, false, false, false, false, VelkiraIcons::menu,
       "Abrir navegación"},
      {"large, shell's copy", large, true, true, false, true, false, VelkiraIcons::menuOpen,
       "Cerrar navegación"},
      {"large, header's own value", large, true, false, false, true, true, VelkiraIcons::menuOpen,
       "Cerrar navegación"},
      {"phone three dots, closed", phone, true, true, true, false, true, VelkiraIcons::moreVert,
       "Abrir navegación"},
      {"phone three dots, open", phone, true, true, true, true, true, VelkiraIcons::moreVert,
       "Cerrar navegación"},
      {"tablet three dots", tablet, true, true, true, false, true, VelkiraIcons::moreVert,
       "Abrir navegación"},
      {"desktop ignores three dots", desktop, true, true, true, false, true, VelkiraIcons::menu,
       "Abrir navegación"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    VelkiraMenuButton b =
        VelkiraHeaderLayout::menuButton(r.w, r.allowed, r.hideOnLarge, r.moreVert, r.open);
    // Icon and tooltip are checked on hidden buttons too, since they are filled in whether or not
    // the button shows.
    EXPECT_EQ(b.shown, r.shown);
    EXPECT_EQ(b.icon, r.icon);
    EXPECT_EQ(b.tooltip, r.tooltip);
  }
}

// The base is 56 and an absent divider counts as 1, giving 57. Zero and negative thicknesses add
// nothing, so -1 does not shrink the header to 55.
TEST(HeaderLayoutTest, PreferredHeightCountsAPositiveDivider) {
  EXPECT_EQ(VelkiraHeaderLayout::preferredHeight(std::nullopt), 57);
  EXPECT_EQ(VelkiraHeaderLayout::preferredHeight(2), 58);
  EXPECT_EQ(VelkiraHeaderLayout::preferredHeight(0), 56);
  EXPECT_EQ(VelkiraHeaderLayout::preferredHeight(-1), 56);
}

}  // namespace
