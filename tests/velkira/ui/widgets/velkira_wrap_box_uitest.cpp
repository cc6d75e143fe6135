// The wrapping row of controls: lines that fit the width, each aligned to the
// end, each control centred across its line; never wider than its widest
// control asks.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/widgets/velkira_wrap_box.h"

namespace {

using namespace testing_support;

struct Spot {
  int x, y;
};
// Where the box put w, from the box's own corner (a box without a window
// hands its children allocations in the window's coordinates).
Spot at(Gtk::Widget& w, Gtk::Widget& box) {
  return {w.get_allocation().get_x() - box.get_allocation().get_x(),
          w.get_allocation().get_y() - box.get_allocation().get_y()};
}

TEST(VelkiraWrapBox, LinesFitTheWidthAlignedToTheEndAndCentredAcross) {
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  const struct {
    int width;
    int lines;
  } cases[] = {{400, 1}, {250, 2}, {120, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    UiWindow window(800, 600);
    Gtk::Box holder(Gtk::ORIENTATION_VERTICAL);
    VelkiraWrapBox box(8, 8);
    Gtk::DrawingArea a, b, tall;
    a.set_size_request(100, 30);
    b.set_size_request(100, 30);
    tall.set_size_request(100, 40);
    box.add(a);
    box.add(tall);
    box.add(b);
    holder.pack_start(box, false, false);
    window.show(holder);
    window.settle();
    // The width the parent gives, and the height it asks for that width.
    int minH = 0, natH = 0;
    box.get_preferred_height_for_width(c.width, minH, natH);
    Gtk::Allocation given(10, 20, c.width, natH);
    box.size_allocate(given);
    ASSERT_EQ(box.get_allocated_width(), c.width);
    EXPECT_EQ(box.lineCount(), c.lines);
    const Spot pa = at(a, box), pt = at(tall, box), pb = at(b, box);
    if (c.lines == 1) {
      // 100 + 8 + 100 + 8 + 100 = 316, ending at the box's end; the short
      // ones centred on the tall one's line.
      EXPECT_EQ(pb.x, c.width - 100);
      EXPECT_EQ(pt.x, c.width - 208);
      EXPECT_EQ(pa.x, c.width - 316);
      EXPECT_EQ(pa.y, 5);
      EXPECT_EQ(pt.y, 0);
      EXPECT_EQ(box.get_allocated_height(), 40);
    } else if (c.lines == 2) {
      EXPECT_EQ(pa.x, c.width - 208);
      EXPECT_EQ(pt.x, c.width - 100);
      EXPECT_EQ(pa.y, 5) << "centred across the tall one's line";
      EXPECT_EQ(pb.x, c.width - 100) << "the second line ends at the end too";
      EXPECT_EQ(pb.y, 48);
      EXPECT_EQ(box.get_allocated_height(), 40 + 8 + 30);
    } else {
      for (const Spot& p : {pa, pt, pb}) EXPECT_EQ(p.x, c.width - 100);
      EXPECT_EQ(pt.y, 38);
      EXPECT_EQ(pb.y, 86);
    }
  }
}

TEST(VelkiraWrapBox, StartAlignedLinesBeginAtTheStart) {
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  UiWindow window(800, 600);
  VelkiraWrapBox box(8, 8, VelkiraWrapBox::LineAlign::start);
  Gtk::DrawingArea a, b, c;
  for (Gtk::DrawingArea* d : {&a, &b, &c}) {
    d->set_size_request(100, 30);
    box.add(*d);
  }
  window.show(box);
  window.settle();
  int minH = 0, natH = 0;
  box.get_preferred_height_for_width(250, minH, natH);
  Gtk::Allocation given(0, 0, 250, natH);
  box.size_allocate(given);
  EXPECT_EQ(box.lineCount(), 2);
  EXPECT_EQ(at(a, box).x, 0);
  EXPECT_EQ(at(b, box).x, 108);
  EXPECT_EQ(at(c, box).x, 0);
  EXPECT_EQ(at(c, box).y, 38);
}

TEST(VelkiraWrapBox, AsksForItsWidestControlAtLeastAndEverythingInLineAtBest) {
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  VelkiraWrapBox box(8, 8);
  Gtk::DrawingArea a, b, hidden;
  a.set_size_request(100, 30);
  b.set_size_request(60, 30);
  hidden.set_size_request(500, 30);
  box.add(a);
  box.add(b);
  box.add(hidden);
  a.show();
  b.show();
  box.show();
  int min = 0, nat = 0;
  box.get_preferred_width(min, nat);
  EXPECT_EQ(min, 100);
  EXPECT_EQ(nat, 168) << "a hidden control takes no room";
}

}  // namespace
