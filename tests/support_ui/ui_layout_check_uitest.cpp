// The layout check itself, on small widget trees: each kind of fault it
// reports, found on the widget that has it, and a clean tree that passes.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>

#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_layout_check.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace {

using namespace testing_support;

class LayoutCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)"; }
};

// The faults of one kind whose widget path ends in the given type.
std::vector<LayoutFault> faultsOf(const std::vector<LayoutFault>& all, LayoutFaultKind kind,
                                  const std::string& type) {
  std::vector<LayoutFault> out;
  for (const auto& f : all) {
    std::string last = f.path.substr(f.path.rfind('/') + 1);
    if (f.kind == kind && last.rfind(type, 0) == 0) out.push_back(f);
  }
  return out;
}

// An overlay that puts its one floating child where the test says,
// whatever that child's minimum size: how a container that shares out too
// little space (or places a child past the edge) leaves it.
struct PlacedLayer {
  Gtk::Overlay overlay;
  Gtk::Box base;
  Gdk::Rectangle place;
  explicit PlacedLayer(Gtk::Widget& child, Gdk::Rectangle where) : place(where) {
    overlay.add(base);
    overlay.add_overlay(child);
    overlay.signal_get_child_position().connect(
        [this](Gtk::Widget*, Gdk::Rectangle& out) {
          out = place;
          return true;
        },
        false);
  }
};

TEST_F(LayoutCheckTest, ACleanTreePasses) {
  UiWindow window(480, 320);
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 8);
  Gtk::Label title("Líneas de la central");
  Gtk::Label longText("Un texto largo que se corta con puntos suspensivos cuando no cabe");
  longText.set_ellipsize(Pango::ELLIPSIZE_END);
  Gtk::Entry entry;
  VelkiraAccessible::setName(entry, "Nombre");
  Gtk::Box buttons(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Button save("Guardar");
  Gtk::Button cancel("Cancelar");
  Gtk::Button icon;
  icon.set_image_from_icon_name("edit-delete-symbolic");
  VelkiraAccessible::setTooltipAndName(icon, "Borrar");
  Gtk::Switch toggle;
  VelkiraAccessible::setName(toggle, "Activa");
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&save, &cancel, &icon, &toggle}) {
    buttons.pack_start(*w, false, false);
  }
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&title, &longText, &entry, &buttons}) {
    box.pack_start(*w, false, false);
  }
  window.show(box);
  EXPECT_TRUE(layoutIsClean(window.window()));
}

TEST_F(LayoutCheckTest, FindsALabelCutOffButNotOneThatEllipsizes) {
  UiWindow window(480, 320);
  Gtk::Label cut("Bench 5 · 00:42 en espera");
  PlacedLayer layer(cut, Gdk::Rectangle(10, 10, 60, 30));
  window.show(layer.overlay);
  auto faults = layoutFaults(window.window());
  auto clipped = faultsOf(faults, LayoutFaultKind::clippedText, "GtkLabel");
  ASSERT_EQ(clipped.size(), 1u) << describe(faults);
  EXPECT_NE(clipped[0].detail.find("Bench 5"), std::string::npos) << clipped[0].detail;
  EXPECT_NE(clipped[0].detail.find("60 px wide"), std::string::npos) << clipped[0].detail;
  EXPECT_EQ(clipped[0].path.rfind("GtkWindow/", 0), 0u) << clipped[0].path;
  EXPECT_FALSE(layoutIsClean(window.window()));

  // Too short for its line is cut as well.
  layer.place = Gdk::Rectangle(10, 10, 400, 4);
  layer.overlay.queue_resize();
  window.settle();
  clipped = faultsOf(layoutFaults(window.window()), LayoutFaultKind::clippedText, "GtkLabel");
  ASSERT_EQ(clipped.size(), 1u);
  EXPECT_NE(clipped[0].detail.find("px high"), std::string::npos) << clipped[0].detail;

  // The same width is no fault for a label that ellipsizes on purpose.
  layer.place = Gdk::Rectangle(10, 10, 60, 30);
  cut.set_ellipsize(Pango::ELLIPSIZE_END);
  window.settle();
  EXPECT_TRUE(layoutIsClean(window.window()));
}

TEST_F(LayoutCheckTest, FindsABoxReachingOutsideTheWindowOnceNotForEachChild) {
  UiWindow window(480, 320);
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label a("Uno");
  Gtk::Label b("Dos");
  row.pack_start(a, false, false);
  row.pack_start(b, false, false);
  PlacedLayer layer(row, Gdk::Rectangle(400, 10, 200, 40));
  window.show(layer.overlay);
  auto faults = layoutFaults(window.window());
  auto outside = faultsOf(faults, LayoutFaultKind::outside, "GtkBox");
  ASSERT_EQ(outside.size(), 1u) << describe(faults);
  EXPECT_NE(outside[0].detail.find("outside the window 480x320"), std::string::npos)
      << outside[0].detail;
  // Its labels are inside it: the box is the fault, not each of them.
  EXPECT_TRUE(faultsOf(faults, LayoutFaultKind::outside, "GtkLabel").empty()) << describe(faults);
}

TEST_F(LayoutCheckTest, FindsTwoOverlappingButtons) {
  UiWindow window(480, 320);
  Gtk::Fixed fixed;
  Gtk::Button call("Llamar");
  Gtk::Button hangUp("Colgar");
  Gtk::Button apart("Transferir");
  fixed.put(call, 10, 10);
  fixed.put(hangUp, 30, 15);
  fixed.put(apart, 300, 200);
  window.show(fixed);
  auto faults = layoutFaults(window.window());
  auto overlaps = faultsOf(faults, LayoutFaultKind::overlap, "GtkButton");
  ASSERT_EQ(overlaps.size(), 1u) << describe(faults);
  EXPECT_EQ(overlaps[0].name, "Colgar");
  EXPECT_NE(overlaps[0].detail.find("\"Llamar\""), std::string::npos) << overlaps[0].detail;
}

TEST_F(LayoutCheckTest, FindsAnIconButtonNamedByItsGlyphAndOneWithNoName) {
  UiWindow window(480, 320);
  Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Button glyph("\ueac3");  // the symbol font's glyph as the button's only text
  // An icon drawn by the program (GTK would name a themed icon after it, in English).
  Gtk::Button bare;
  Gtk::DrawingArea drawn;
  drawn.set_size_request(20, 20);
  bare.add(drawn);
  Gtk::Entry entry;
  box.pack_start(glyph, false, false);
  box.pack_start(bare, false, false);
  box.pack_start(entry, false, false);
  window.show(box);
  auto faults = layoutFaults(window.window());
  auto unnamed = faultsOf(faults, LayoutFaultKind::unnamed, "GtkButton");
  ASSERT_EQ(unnamed.size(), 2u) << describe(faults);
  EXPECT_EQ(unnamed[0].name, "\\ueac3");
  EXPECT_NE(unnamed[0].detail.find("private-use"), std::string::npos);
  EXPECT_EQ(unnamed[1].name, "");
  EXPECT_EQ(faultsOf(faults, LayoutFaultKind::unnamed, "GtkEntry").size(), 1u) << describe(faults);

  // Named by words, the same buttons pass.
  VelkiraAccessible::setTooltipAndName(glyph, "Más acciones");
  VelkiraAccessible::setTooltipAndName(bare, "Agregar");
  VelkiraAccessible::setName(entry, "Buscar");
  EXPECT_TRUE(layoutIsClean(window.window()));
}

TEST_F(LayoutCheckTest, FindsGtksEnglishCancel) {
  UiWindow window(480, 320);
  Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Button cancel("_Cancel", true);
  Gtk::Button fine("Cancelar");
  box.pack_start(cancel, false, false);
  box.pack_start(fine, false, false);
  window.show(box);
  auto faults = layoutFaults(window.window());
  auto english = faultsOf(faults, LayoutFaultKind::englishDefault, "GtkLabel");
  ASSERT_EQ(english.size(), 1u) << describe(faults);
  EXPECT_NE(english[0].detail.find("\"Cancel\""), std::string::npos);
  EXPECT_NE(english[0].path.find("GtkButton"), std::string::npos) << english[0].path;
  for (const auto& f : faults) EXPECT_EQ(f.path.find("GtkButton[1]"), std::string::npos) << f.path;
}

TEST_F(LayoutCheckTest, AnAllowanceExcusesOnlyWhatItNamesWhileItLives) {
  UiWindow window(480, 320);
  Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 8);
  // An icon drawn by the program (GTK would name a themed icon after it, in English).
  Gtk::Button bare;
  Gtk::DrawingArea drawn;
  drawn.set_size_request(20, 20);
  bare.add(drawn);
  box.pack_start(bare, false, false);
  window.show(box);
  {
    LayoutAllowance allow(LayoutFaultKind::unnamed, "GtkButton", "the sample has no name yet");
    EXPECT_TRUE(layoutIsClean(window.window()));
    LayoutAllowance other(LayoutFaultKind::overlap, "GtkButton", "another kind");
    (void)other;
  }
  auto result = layoutIsClean(window.window());
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("no accessible name"), std::string::npos)
      << result.message();
}

}  // namespace
