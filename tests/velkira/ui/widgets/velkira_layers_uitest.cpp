// Toasts, dialogs and bottom sheets as layers of the window's layer host, in
// a real window: a toast's three seconds on a manual clock, a dialog that
// completes with its button's value or with nothing from the barrier or
// Escape, and a sheet capped at its share of the window whose body scrolls.
// Escape keeps a dialog open while its fields hold typed text (never a
// read-only, hidden or search field's).
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/async/manual_clock.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_layout_check.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_badge.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_sheet.h"
#include "velkira/src/ui/widgets/velkira_search_escape.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace {

using namespace testing_support;

// A window whose content is a button under the layer host.
struct LayersScene {
  LayersScene() {
    content.pack_start(button, false, false);
    host.setContent(content);
    window.show(host);
  }
  UiWindow window{1280, 720};
  VelkiraLayerHost host;
  Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
  Gtk::Button button{"Abajo"};
};

class LayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    // The clock outlives the widgets: their timers are cancelled on it.
    clock_ = std::make_unique<platform::ManualClock>();
    scene_ = std::make_unique<LayersScene>();
  }
  void TearDown() override {
    scene_.reset();
    clock_.reset();
  }
  std::unique_ptr<platform::ManualClock> clock_;
  std::unique_ptr<LayersScene> scene_;
};

TEST_F(LayersTest, ASecondToastReplacesTheFirstAndStaysItsFullThreeSeconds) {
  auto& [window, host, content, button] = *scene_;
  platform::ManualClock& clock = *clock_;
  VelkiraToast::show(button, "Primero");
  window.settle();
  VelkiraToastView& toast = host.toastView();
  EXPECT_TRUE(isShown(toast));
  EXPECT_EQ(toast.message(), "Primero");
  EXPECT_EQ(toast.type(), ToastType::info);

  clock.advance(2000);
  VelkiraToast::show(button, "Segundo", ToastType::error);
  window.settle();
  EXPECT_EQ(toast.message(), "Segundo");
  clock.advance(1500);  // past the first toast's three seconds
  window.settle();
  EXPECT_TRUE(isShown(toast));
  EXPECT_EQ(toast.message(), "Segundo");
  clock.advance(1500);
  window.settle();
  EXPECT_FALSE(isShown(toast));
}

// A toast takes the clicks that land on its bar and no others: a button
// standing above it, and one in the corner beside it (in the toast's
// margin), are still clicked while the toast shows.
TEST_F(LayersTest, AToastTakesNoClickOutsideItsBar) {
  auto& [window, host, content, button] = *scene_;
  Gtk::Button above("Arriba");
  Gtk::Box gap;
  Gtk::Button corner("En la esquina");
  gap.set_size_request(-1, 80);
  corner.set_halign(Gtk::ALIGN_START);
  content.pack_end(corner, false, false);
  content.pack_end(gap, false, false);
  content.pack_end(above, false, false);
  content.show_all();
  int clicks = 0;
  above.signal_clicked().connect([&] { ++clicks; });
  corner.signal_clicked().connect([&] { clicks += 10; });
  VelkiraToast::show(button, "Un mensaje de una línea");
  window.settle();
  Gtk::Box& bar = host.toastView().bar();
  ASSERT_TRUE(isShown(bar));
  int x = 0, barTop = 0, aboveBottom = 0;
  bar.translate_coordinates(window.window(), 0, 0, x, barTop);
  above.translate_coordinates(window.window(), 0, above.get_allocated_height(), x, aboveBottom);
  ASSERT_LT(aboveBottom, barTop) << "the button stands above the toast";
  clickAt(window.window(), window.width() / 2, aboveBottom - 4);
  clickAt(window.window(), 4, window.height() - 4);
  EXPECT_EQ(clicks, 11) << "a click outside the toast's bar went to the toast";
  click(bar);
  EXPECT_EQ(clicks, 11) << "the toast's own bar takes its click";
}

// A toast on its way out (and in) never lets what stands behind it show
// through its bar: at every frame, the middle of the bar's place is either
// the toast's colour or what is behind it, never a blend of the two.
TEST_F(LayersTest, ALeavingToastStaysOpaqueAtEveryFrame) {
  auto& [window, host, content, button] = *scene_;
  Gtk::DrawingArea behind;  // dark, under the toast's place
  behind.set_size_request(-1, 200);
  behind.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    return true;
  });
  content.pack_end(behind, false, false);
  content.show_all();
  window.settle();
  // The ui tests run without animations; this one is about an animation.
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_enable_animations() = true;

  VelkiraToastView& toast = host.toastView();
  VelkiraToast::show(button, "Un mensaje");
  ASSERT_TRUE(runUntil([&] {
    window.settle();
    return toast.bar().get_allocated_height() > 1 &&
           toast.get_allocated_height() >= toast.bar().get_allocated_height();
  }));
  runFor(400);  // all the way in
  window.settle();
  int x = 0, y = 0;
  toast.bar().translate_coordinates(window.window(), toast.bar().get_allocated_width() / 2,
                                    toast.bar().get_allocated_height() / 2, x, y);
  const VelkiraColor own = VelkiraColors::notificationOf(testTheme()).notificationBackground;
  const VelkiraColor black = VelkiraColor::fromArgb(255, 0, 0, 0);
  ASSERT_EQ(pixelAt(render(window.window()), x, y), own);

  clock_->advance(3000);  // its three seconds are over: it leaves
  int leaving = 0;
  std::vector<VelkiraColor> blends;
  runUntil(
      [&] {
        if (toast.get_reveal_child() || !toast.get_child_revealed()) return !toast.get_reveal_child();
        ++leaving;
        const VelkiraColor seen = pixelAt(render(window.window()), x, y);
        if (seen != own && seen != black) blends.push_back(seen);
        return false;
      },
      3000);
  settings->property_gtk_enable_animations() = false;
  EXPECT_GT(leaving, 0) << "no frame of the way out was seen";
  EXPECT_TRUE(blends.empty()) << blends.size() << " blended frames, the first "
                              << ::testing::PrintToString(blends.front());
  EXPECT_EQ(pixelAt(render(window.window()), x, y), black);
}

TEST_F(LayersTest, ToastKindsPaintTheirNotificationColours) {
  auto& [window, host, content, button] = *scene_;
  const VelkiraNotificationColors n = VelkiraColors::notificationOf(testTheme());
  struct Row {
    ToastType type;
    VelkiraColor background;
  } rows[] = {{ToastType::info, n.notificationBackground},
              {ToastType::success, n.successBackground},
              {ToastType::warning, n.warningBackground},
              {ToastType::error, n.errorBackground}};
  for (const Row& r : rows) {
    VelkiraToast::show(button, "Mensaje", r.type);
    window.settle();
    Gtk::Box& bar = host.toastView().bar();
    int x = 0, y = 0;
    bar.translate_coordinates(window.window(), bar.get_allocated_width() - 20, 6, x, y);
    EXPECT_EQ(pixelAt(render(window.window()), x, y), r.background) << int(r.type);
  }
  // The message is text, never markup.
  VelkiraToast::show(button, "<b>Ana & Co</b>");
  window.settle();
  EXPECT_TRUE(findLabel(host, "<b>Ana & Co</b>"));
}

// A toast shown from a sheet (the export's "Archivo guardado") stands over
// the sheet's scrim in its own colours, not dimmed with the window under it.
TEST_F(LayersTest, AToastFromASheetShowsAboveTheScrimInItsOwnColours) {
  auto& [window, host, content, button] = *scene_;
  Gtk::Button* inSheet = nullptr;
  auto closed =
      VelkiraModal::showBottomSheet<int>(button, [&](const VelkiraModalRoute<int>&) -> Gtk::Widget* {
        inSheet = Gtk::make_managed<Gtk::Button>("Guardar archivo…");
        return Gtk::make_managed<VelkiraModalSheet>("Exportar", std::nullopt, VelkiraIcons::menu,
                                                    inSheet);
      });
  window.settle();
  ASSERT_TRUE(inSheet);
  VelkiraToast::show(*inSheet, "Archivo guardado", ToastType::success);
  window.settle();
  Gtk::Box& bar = host.toastView().bar();
  int x = 0, y = 0;
  bar.translate_coordinates(window.window(), bar.get_allocated_width() - 20, 6, x, y);
  const VelkiraNotificationColors n = VelkiraColors::notificationOf(testTheme());
  EXPECT_EQ(pixelAt(render(window.window()), x, y), n.successBackground);
  // Above the sheet, not on its buttons.
  int barX = 0, barBottom = 0, sheetX = 0, sheetTop = 0;
  bar.translate_coordinates(window.window(), 0, bar.get_allocated_height(), barX, barBottom);
  host.topLayer()->surface().translate_coordinates(window.window(), 0, 0, sheetX, sheetTop);
  EXPECT_LE(barBottom, sheetTop);
  writePng(window.window(), "toast_over_sheet");
  // A layer opened while the toast shows goes under it too.
  auto dialog = VelkiraModal::showDialog<int>(button, "Otra", VelkiraIcon{},
                                              VelkiraModal::text<int>("Encima"), {{"No", 0}});
  window.settle();
  bar.translate_coordinates(window.window(), bar.get_allocated_width() - 20, 6, x, y);
  EXPECT_EQ(pixelAt(render(window.window()), x, y), n.successBackground);
  host.topLayer()->dismiss();
  host.topLayer()->dismiss();
  window.settle();
  EXPECT_TRUE(closed.isDone());
}

TEST_F(LayersTest, DialogCompletesWithItsButtonsValue) {
  auto& [window, host, content, button] = *scene_;
  VelkiraHapticX::resetCounts();
  auto answer = VelkiraModal::showDialog<std::string>(
      button, "Elegí una línea", VelkiraIcon{},
      VelkiraModal::text<std::string>("¿Con qué línea llamás?"),
      {{"Cancelar", std::nullopt}, {"Línea 201", std::string("201")}});
  window.settle();
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 1);
  EXPECT_FALSE(answer.isDone());
  ASSERT_TRUE(findLabel(host, "Elegí una línea"));
  Gtk::Widget* choice = findByName(host, "Línea 201");
  ASSERT_TRUE(choice);
  click(*choice);
  ASSERT_TRUE(answer.isDone());
  EXPECT_EQ(answer.result(), std::optional<std::string>("201"));
  EXPECT_TRUE(host.layers().empty());
}

// A dialog whose body is taller than the window keeps its title and its
// buttons in the window: the body scrolls between them.
TEST_F(LayersTest, ADialogTallerThanTheWindowScrollsItsBodyAndKeepsItsButtons) {
  auto& [window, host, content, button] = *scene_;
  std::string lines;
  for (int i = 1; i <= 60; ++i) lines += "Renglón " + std::to_string(i) + "\n";
  auto answer = VelkiraModal::showDialog<bool>(button, "Muchos renglones", VelkiraIcon{},
                                               VelkiraModal::text<bool>(lines),
                                               {{"Cancelar", std::nullopt}, {"Aceptar", true}});
  window.settle();
  Gtk::Widget* accept = findByName(host, "Aceptar");
  Gtk::Label* title = findLabel(host, "Muchos renglones");
  ASSERT_NE(accept, nullptr);
  ASSERT_NE(title, nullptr);
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(accept), static_cast<Gtk::Widget*>(title)}) {
    int x = 0, y = 0;
    w->translate_coordinates(window.window(), 0, 0, x, y);
    EXPECT_GE(y, 0) << accessibleName(*w);
    EXPECT_LE(y + w->get_allocated_height(), window.height()) << accessibleName(*w);
  }
  EXPECT_TRUE(layoutIsClean(window.window()));
  click(*accept);
  ASSERT_TRUE(answer.isDone());
  EXPECT_EQ(answer.result(), std::optional<bool>(true));
}

TEST_F(LayersTest, BarrierTapAndEscapeCompleteWithNothing) {
  auto& [window, host, content, button] = *scene_;
  auto tapped =
      VelkiraModal::showDialog<bool>(button, "Eliminar", VelkiraIcon{},
                                     VelkiraModal::text<bool>("¿Seguro?"), {{"Eliminar", true}});
  window.settle();
  // A tap inside the dialog's card is not a tap on the barrier.
  Gtk::Label* text = findLabel(host, "¿Seguro?");
  ASSERT_TRUE(text);
  click(*text);
  EXPECT_FALSE(tapped.isDone());
  // The barrier covers the content: the button under it gets nothing.
  int clicks = 0;
  button.signal_clicked().connect([&] { ++clicks; });
  click(button);
  ASSERT_TRUE(tapped.isDone());
  EXPECT_EQ(tapped.result(), std::nullopt);
  EXPECT_EQ(clicks, 0);

  auto escaped =
      VelkiraModal::showDialog<bool>(button, "Eliminar", VelkiraIcon{}, {}, {{"Eliminar", true}});
  window.settle();
  pressKey(button, GDK_KEY_Escape);
  ASSERT_TRUE(escaped.isDone());
  EXPECT_EQ(escaped.result(), std::nullopt);
}

// What a dialog's body holds decides whether Escape closes it: typed text
// in an editable field it shows keeps it open (with the text); what the
// operator did not type, or cannot lose by it, does not.
TEST_F(LayersTest, EscapeKeepsADialogWhoseFieldsHoldTypedText) {
  auto& [window, host, content, button] = *scene_;
  struct Body {
    const char* what;
    std::function<Gtk::Widget*()> make;
    bool keptOpen;
  };
  auto entry = [](const char* text, bool editable, bool visible) {
    return [=]() -> Gtk::Widget* {
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
      auto* e = Gtk::make_managed<Gtk::Entry>();
      e->set_text(text);
      e->set_editable(editable);
      box->pack_start(*e);
      // Shown or not for good: the dialog shows its body whole.
      e->set_no_show_all(!visible);
      box->show_all();
      return box;
    };
  };
  auto textView = [](const char* text, bool editable) {
    return [=]() -> Gtk::Widget* {
      auto* view = Gtk::make_managed<Gtk::TextView>();
      view->get_buffer()->set_text(text);
      view->set_editable(editable);
      view->show();
      return view;
    };
  };
  const Body bodies[] = {
      {"an empty field", entry("", true, true), false},
      {"a field with text", entry("201", true, true), true},
      {"a read-only field with text", entry("201", false, true), false},
      {"a hidden field with text", entry("201", true, false), false},
      {"a text area with text", textView("{}", true), true},
      {"a read-only text area (an export)", textView("{}", false), false},
      {"a number",
       []() -> Gtk::Widget* {
         auto* spin = Gtk::make_managed<Gtk::SpinButton>();
         spin->set_range(0, 10);
         spin->set_value(3);
         spin->show();
         return spin;
       },
       false},
      {"a search with text, not focused",
       []() -> Gtk::Widget* {
         auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
         auto* search = Gtk::make_managed<Gtk::Entry>();
         VelkiraSearchEscape::attach(*search);
         search->set_text("ana");
         auto* other = Gtk::make_managed<Gtk::Button>("Otro");
         box->pack_start(*other);
         box->pack_start(*search);
         box->show_all();
         return box;
       },
       false},
  };
  for (const Body& b : bodies) {
    SCOPED_TRACE(b.what);
    auto make = b.make;
    auto shown = VelkiraModal::showDialog<bool>(
        button, "Transferir", VelkiraIcon{},
        [make](const VelkiraModalRoute<bool>&) -> Gtk::Widget* { return make(); },
        {{"Cancelar", false}});
    window.settle();
    ASSERT_NE(host.topLayer(), nullptr);
    pressKey(button, GDK_KEY_Escape);
    EXPECT_EQ(shown.isDone(), !b.keptOpen);
    if (VelkiraModalLayer* left = host.topLayer()) {
      left->dismiss();
      window.settle();
    }
    ASSERT_TRUE(shown.isDone());
  }
}

TEST_F(LayersTest, NestedLayersCloseTopFirstAndACallerThatIsGoneIsNotTouched) {
  auto& [window, host, content, button] = *scene_;
  auto first = VelkiraModal::showDialog<int>(button, "Uno", VelkiraIcon{}, {}, {{"A", 1}});
  auto second = VelkiraModal::showDialog<int>(button, "Dos", VelkiraIcon{}, {}, {{"B", 2}});
  window.settle();
  ASSERT_EQ(host.layers().size(), 2u);
  pressKey(button, GDK_KEY_Escape);
  EXPECT_TRUE(second.isDone());
  EXPECT_FALSE(first.isDone());
  Gtk::Widget* a = findByName(host, "A");
  ASSERT_TRUE(a);
  click(*a);
  EXPECT_EQ(first.result(), std::optional<int>(1));
}

TEST_F(LayersTest, ABottomSheetTallerThanItsShareIsCappedAndItsBodyScrolls) {
  auto& [window, host, content, button] = *scene_;
  VelkiraModalSheet* sheet = nullptr;
  auto result = VelkiraModal::showBottomSheet<int>(
      button, [&](const VelkiraModalRoute<int>& route) -> Gtk::Widget* {
        auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        for (int i = 0; i < 40; ++i) {
          auto* row = Gtk::make_managed<Gtk::Button>("Fila " + std::to_string(i));
          row->signal_clicked().connect([route, i] { route.pop(i); });
          rows->pack_start(*row, false, false);
        }
        sheet = Gtk::make_managed<VelkiraModalSheet>("Exportar", std::string("Copia de seguridad"),
                                                     VelkiraIcons::menu, rows);
        return sheet;
      });
  window.settle();
  ASSERT_TRUE(sheet);
  VelkiraModalLayer& layer = *host.topLayer();
  const int cap = static_cast<int>(720 * 0.85);
  EXPECT_LE(layer.surface().get_allocated_height(), cap);
  EXPECT_GE(layer.surface().get_allocated_height(), cap - 1);
  // The body is taller than what it was given: it scrolls.
  auto adj = sheet->scroller().get_vadjustment();
  EXPECT_GT(adj->get_upper(), adj->get_page_size());
  EXPECT_TRUE(findByName(*sheet, "Cerrar"));
  EXPECT_EQ(sheet->actionRow(), nullptr);  // no actions: no row
  ASSERT_TRUE(sheet->subtitleLabel());
  writePng(window.window(), "bottom_sheet_capped");

  Gtk::Widget* row = findByName(*sheet, "Fila 3");
  ASSERT_TRUE(row);
  click(*row);
  ASSERT_TRUE(result.isDone());
  EXPECT_EQ(result.result(), std::optional<int>(3));
}

TEST_F(LayersTest, AShortSheetKeepsItsHeightAndItsCloseButtonDismisses) {
  auto& [window, host, content, button] = *scene_;
  auto result =
      VelkiraModal::showBottomSheet<int>(button, [](const VelkiraModalRoute<int>&) -> Gtk::Widget* {
        return Gtk::make_managed<VelkiraModalSheet>("Más", std::nullopt, VelkiraIcons::menu,
                                                    Gtk::make_managed<Gtk::Label>("Corto"));
      });
  window.settle();
  VelkiraModalLayer& layer = *host.topLayer();
  EXPECT_LT(layer.surface().get_allocated_height(), 300);
  Gtk::Widget* close = findByName(host, "Cerrar");
  ASSERT_TRUE(close);
  click(*close);
  ASSERT_TRUE(result.isDone());
  EXPECT_EQ(result.result(), std::nullopt);
}

TEST_F(LayersTest, WithoutAHostADialogCompletesAtOnceWithNothing) {
  Gtk::Button loose("Suelto");
  auto answer = VelkiraModal::showDialog<bool>(loose, "Título", VelkiraIcon{}, {}, {});
  ASSERT_TRUE(answer.isDone());
  EXPECT_EQ(answer.result(), std::nullopt);
}

// A toast tells the window: one shown from a widget that has left it (a
// screen closed while it saved) shows over the window shown; a dialog from
// such a widget still opens nothing.
TEST_F(LayersTest, AToastFromAWidgetOutOfTheWindowShowsOverTheWindowShown) {
  auto& [window, host, content, button] = *scene_;
  content.remove(button);
  VelkiraToast::show(button, "Perfil guardado", ToastType::success);
  window.settle();
  EXPECT_TRUE(isShown(host.toastView()));
  EXPECT_EQ(host.toastView().message(), "Perfil guardado");
  EXPECT_EQ(VelkiraLayerHost::shown(), &host);
  auto answer = VelkiraModal::showDialog<bool>(button, "Título", VelkiraIcon{}, {}, {});
  ASSERT_TRUE(answer.isDone());
  EXPECT_EQ(host.topLayer(), nullptr);
  // A host whose window is not shown is not where a toast goes.
  window.window().hide();
  EXPECT_EQ(VelkiraLayerHost::shown(), nullptr);
}

TEST_F(LayersTest, BadgeCountsShowTheirLabelOnlyAboveZero) {
  auto& [window, host, content, button] = *scene_;
  struct Row {
    int count;
    const char* label;
    bool shown;
  } rows[] = {{0, "", false}, {7, "7", true}, {99, "99", true}, {150, "99+", true}};
  Gtk::Box line(Gtk::ORIENTATION_HORIZONTAL, 24);
  std::vector<std::unique_ptr<VelkiraBadge>> badges;
  for (const Row& r : rows) {
    auto icon = Gtk::make_managed<VelkiraIconView>(VelkiraIcons::menu, 24);
    badges.push_back(std::make_unique<VelkiraBadge>(icon));
    badges.back()->setCount(r.count);
    line.pack_start(*badges.back(), false, false);
  }
  content.pack_start(line, false, false);
  line.show_all();
  window.settle();
  for (std::size_t i = 0; i < badges.size(); ++i) {
    EXPECT_EQ(isShown(badges[i]->pill()), rows[i].shown) << rows[i].count;
    if (rows[i].shown) {
      EXPECT_EQ(badges[i]->pill().get_text(), rows[i].label);
    }
  }
  // The standard badge: white text on the theme's badge background.
  const VelkiraNotificationColors n = VelkiraColors::notificationOf(testTheme());
  Gtk::Label& pill = badges[1]->pill();
  int x = 0, y = 0;
  pill.translate_coordinates(window.window(), 3, pill.get_allocated_height() / 2, x, y);
  EXPECT_EQ(pixelAt(render(window.window()), x, y), n.badgeBackground);
  writePng(window.window(), "badges_0_7_99_150");
}

}  // namespace
