#include "velkira/src/ui/layout/velkira_media_query.h"

#include <gtest/gtest.h>

#include <gtkmm.h>
#include "tests/support/ui/ui_env.h"

#include "tests/support/run_loop.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"

namespace {

TEST(VelkiraMediaQueryTest, MetricsAreTheWindowsLogicalSize) {
  ASSERT_TRUE(testing_support::ensureGtk()) << "no display (run under xvfb-run)";
  Gtk::Window window;
  window.set_default_size(1280, 720);
  Gtk::Box box;
  Gtk::Label label("Líneas");
  box.add(label);
  window.add(box);
  window.show_all();
  testing_support::runUntil([&] { return label.get_allocated_width() > 1; });

  VelkiraScreenMetrics m = VelkiraMediaQuery::of(label);
  EXPECT_EQ(m.width, 1280);
  EXPECT_EQ(m.height, 720);
  EXPECT_EQ(m.devicePixelRatio, 1);
  EXPECT_EQ(VelkiraScreenContextX::screenInfo(m)->windowClass(), VelkiraWindowClass::expanded);

  // A widget in no window yet reads its own allocation.
  Gtk::Label loose("x");
  EXPECT_EQ(VelkiraMediaQuery::of(loose).devicePixelRatio, 1);
}

}  // namespace
