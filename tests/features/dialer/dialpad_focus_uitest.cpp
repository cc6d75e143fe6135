// The dialpad's keys and the dialer's chips with the keyboard focus: the
// theme's ring follows each one's rounded shape (nothing of it is drawn
// outside the key) and stands out from the key, at the operator's sizes.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "src/features/dialer/widgets/desk_style.h"
#include "src/features/dialer/widgets/dialpad.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

namespace {

using namespace testing_support;

TEST(DialpadFocus, AFocusedKeyShowsARingThatFollowsItsShape) {
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  tavrin::DeskStyle::ensure();
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    UiWindow window(w, h);
    VelkiraLayerHost host;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 16);
    column.set_margin_top(24);
    column.set_margin_start(24);
    tavrin::Dialpad pad([](const std::string&) {}, 68, false);
    pad.set_row_spacing(8);
    pad.set_column_spacing(8);
    pad.set_halign(Gtk::ALIGN_START);
    Gtk::Button chip("Códigos PBX");
    chip.get_style_context()->add_class("tavrin-chip");
    chip.set_halign(Gtk::ALIGN_START);
    column.pack_start(pad, false, false);
    column.pack_start(chip, false, false);
    host.setContent(column);
    window.show(host);

    Gtk::Button& five = *pad.key("5");
    const int kh = five.get_allocated_height();
    int x = 0, y = 0;
    five.translate_coordinates(window.window(), 0, 0, x, y);
    showKeyboardFocus(window.window());
    const auto before = render(window.window());
    five.grab_focus();
    window.settle();
    showKeyboardFocus(window.window());
    const auto after = render(window.window());
    // On the straight part of the key's edge the ring stands out.
    EXPECT_GE(contrastRatio(pixelAt(after, x + 1, y + kh / 2), pixelAt(before, x + 1, y + kh / 2)),
              3.0);
    // Beside the rounded corner, outside the key, nothing changed.
    for (auto [dx, dy] : {std::pair{1, 4}, std::pair{4, 1}, std::pair{1, kh - 5}}) {
      EXPECT_EQ(pixelAt(after, x + dx, y + dy), pixelAt(before, x + dx, y + dy))
          << "the ring is drawn outside the key at (" << dx << ", " << dy << ") at " << w << "x"
          << h;
    }
    writePng(window.window(), "dialpad_focus_ring_" + std::to_string(w) + "x" + std::to_string(h));
    chip.grab_focus();
    window.settle();
    showKeyboardFocus(window.window());
    writePng(window.window(), "chip_focus_ring_" + std::to_string(w) + "x" + std::to_string(h));
  }
}

}  // namespace
