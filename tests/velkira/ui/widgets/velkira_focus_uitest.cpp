// The keyboard focus around the window's layers, for each kind of layer (a
// dialog, a bottom sheet, a side sheet): Tab and Shift+Tab stay inside the
// layer in front, a control behind that takes the focus gives it back, and
// when the layer closes the focus is on the control that opened it again
// (the next key reaches that control), unless that control went away. A
// screen stacked over another gives the focus back the same way when it is
// popped, and a drop-down keeps the focus after a choice.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"
#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_sheet.h"

namespace {

using namespace testing_support;

enum class LayerKind { dialog, bottomSheet, sideSheet };

const char* nameOf(LayerKind k) {
  switch (k) {
    case LayerKind::dialog:
      return "dialog";
    case LayerKind::bottomSheet:
      return "bottom sheet";
    case LayerKind::sideSheet:
      return "side sheet";
  }
  return "?";
}

// Two choices in a column: what each kind of layer shows.
Gtk::Box* choicesInto(Gtk::Box* box, std::function<void(int)> pick) {
  box->set_spacing(4);
  for (int i : {1, 2}) {
    auto* b = Gtk::make_managed<Gtk::Button>("Opción " + std::to_string(i));
    b->signal_clicked().connect([pick, i] { pick(i); });
    box->pack_start(*b, false, false);
  }
  box->show_all();
  return box;
}

Gtk::Widget* choices(std::function<void(int)> pick) {
  return choicesInto(Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL), std::move(pick));
}

// A window with, behind every layer, a number field (as the dialer's) and the
// button that opens the layer.
struct FocusScene {
  explicit FocusScene(int width = 1280, int height = 720) : window(width, height) {
    VelkiraAccessible::setName(number, "Número");
    content.pack_start(number, false, false);
    content.pack_start(opener, false, false);
    content.pack_start(other, false, false);
    host.setContent(content);
    window.show(host);
  }
  Gtk::Widget* focus() { return window.window().get_focus(); }

  // Opens a layer of kind k from the opener; done is set when it closes.
  void open(LayerKind k) {
    opener.grab_focus();
    closed = false;
    switch (k) {
      case LayerKind::dialog:
        dialog =
            VelkiraModal::showDialog<int>(opener, "Llamar con", VelkiraIcon{},
                                          [](const VelkiraModalRoute<int>& route) -> Gtk::Widget* {
                                            return choices([route](int i) { route.pop(i); });
                                          },
                                          {{"Cancelar", std::nullopt, VelkiraButtonStyle::filled}});
        break;
      case LayerKind::bottomSheet:
        dialog = VelkiraModal::showBottomSheet<int>(
            opener, [](const VelkiraModalRoute<int>& route) -> Gtk::Widget* {
              return Gtk::make_managed<VelkiraModalSheet>(
                  "Más", std::nullopt, VelkiraIcons::menu,
                  choices([route](int i) { route.pop(i); }));
            });
        break;
      case LayerKind::sideSheet: {
        auto body = std::make_shared<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        choicesInto(body.get(), [this](int) {
          if (sheet) sheet->close();
        });
        VelkiraStackPush args;
        args.title = "Detalle";
        sheet = VelkiraSideSheet::open(opener, VelkiraStackController::createWithWidget(body, args),
                                       nullptr, [this] { closed = true; });
        break;
      }
    }
    window.settle();
  }
  bool isOpen(LayerKind k) {
    if (k == LayerKind::sideSheet) return sheet && !closed;
    return dialog && !dialog->isDone();
  }
  Gtk::Widget* layer(LayerKind k) {
    if (k == LayerKind::sideSheet) return sheet;
    return host.topLayer();
  }
  void closeWithButton(LayerKind) {
    Gtk::Widget* choice = findByName(host, "Opción 2");
    ASSERT_TRUE(choice);
    click(*choice);
    window.settle();
  }

  UiWindow window;
  VelkiraLayerHost host;
  Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
  Gtk::Entry number;
  Gtk::Button opener{"Abrir"};
  Gtk::Button other{"Otro"};
  std::optional<platform::Task<std::optional<int>>> dialog;
  VelkiraSideSheet* sheet = nullptr;
  bool closed = false;
};

class FocusTest : public ::testing::TestWithParam<LayerKind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    scene_ = std::make_unique<FocusScene>();
  }
  void TearDown() override {
    scene_.reset();
    platform::drainMicrotasks();
  }
  std::unique_ptr<FocusScene> scene_;
};

std::string where(Gtk::Widget* w) {
  return w ? (accessibleName(*w).empty() ? G_OBJECT_TYPE_NAME(w->gobj()) : accessibleName(*w))
           : "nothing";
}

TEST_P(FocusTest, TabAndShiftTabStayInsideTheLayerInFront) {
  FocusScene& s = *scene_;
  s.open(GetParam());
  ASSERT_TRUE(s.isOpen(GetParam()));
  Gtk::Widget& layer = *s.layer(GetParam());
  ASSERT_TRUE(s.focus() && isInside(*s.focus(), layer)) << where(s.focus());
  // Round and round, both ways: more presses than the layer has controls.
  for (auto [key, mods] : {std::pair{GDK_KEY_Tab, GdkModifierType(0)},
                           std::pair{GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK}}) {
    for (int i = 0; i < 9; ++i) {
      pressKey(s.host, key, mods);
      ASSERT_TRUE(s.focus() && isInside(*s.focus(), layer))
          << nameOf(GetParam()) << ": press " << i + 1 << " left the layer for "
          << where(s.focus());
    }
  }
  // A digit typed now never reaches the field behind the layer.
  pressKey(s.host, GDK_KEY_7);
  EXPECT_EQ(s.number.get_text(), "");
}

TEST_P(FocusTest, AControlBehindThatTakesTheFocusGivesItBack) {
  FocusScene& s = *scene_;
  s.open(GetParam());
  Gtk::Widget& layer = *s.layer(GetParam());
  Gtk::Widget* second = findByName(layer, "Opción 2");
  ASSERT_TRUE(second);
  second->grab_focus();
  // The field behind claims the focus (as the dialer does when the focus
  // falls to nothing): it comes back to where it was in the layer.
  s.number.grab_focus();
  s.window.settle();
  EXPECT_EQ(s.focus(), second) << where(s.focus());
  // The focused control goes away (a list rebuilt): the focus stays in the layer.
  second->get_parent()->remove(*second);
  delete second;
  s.window.settle();
  ASSERT_TRUE(s.focus()) << nameOf(GetParam());
  EXPECT_TRUE(isInside(*s.focus(), layer)) << where(s.focus());
}

TEST_P(FocusTest, ClosingGivesTheFocusBackToTheControlThatOpenedIt) {
  FocusScene& s = *scene_;
  int opened = 0;
  s.opener.signal_clicked().connect([&] { ++opened; });
  // Closed by one of its own buttons, and by Escape.
  for (bool escape : {false, true}) {
    s.open(GetParam());
    ASSERT_TRUE(s.isOpen(GetParam()));
    if (escape) {
      pressKey(s.host, GDK_KEY_Escape);
    } else {
      s.closeWithButton(GetParam());
    }
    s.window.settle();
    ASSERT_FALSE(s.isOpen(GetParam()));
    EXPECT_EQ(s.focus(), &s.opener) << nameOf(GetParam()) << (escape ? " (Escape)" : "")
                                    << ": the focus went to " << where(s.focus());
    // The next key reaches the opener.
    const int before = opened;
    pressKey(s.host, GDK_KEY_space);
    EXPECT_EQ(opened, before + 1) << nameOf(GetParam());
  }
}

TEST_P(FocusTest, AnOpenerThatWentAwayLeavesTheFocusToTheShell) {
  FocusScene& s = *scene_;
  s.open(GetParam());
  s.content.remove(s.opener);
  s.closeWithButton(GetParam());
  EXPECT_EQ(s.focus(), nullptr) << where(s.focus());
}

INSTANTIATE_TEST_SUITE_P(Layers, FocusTest,
                         ::testing::Values(LayerKind::dialog, LayerKind::bottomSheet,
                                           LayerKind::sideSheet),
                         [](const auto& info) {
                           switch (info.param) {
                             case LayerKind::dialog:
                               return std::string("Dialog");
                             case LayerKind::bottomSheet:
                               return std::string("BottomSheet");
                             case LayerKind::sideSheet:
                               return std::string("SideSheet");
                           }
                           return std::string("Unknown");
                         });

class FocusReturnTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)"; }
  void TearDown() override { platform::drainMicrotasks(); }
};

// A dialog opened from a dialog: closing the inner one gives the focus to
// the outer one's button; closing that, to the window's opener.
TEST_F(FocusReturnTest, NestedLayersGiveTheFocusBackOneAtATime) {
  FocusScene s;
  s.open(LayerKind::dialog);
  Gtk::Widget* inner = findByName(s.host, "Opción 1");
  ASSERT_TRUE(inner);
  inner->grab_focus();
  auto second = VelkiraModal::showDialog<int>(*inner, "Confirmar", VelkiraIcon{}, {}, {{"Sí", 1}});
  s.window.settle();
  ASSERT_EQ(s.host.layers().size(), 2u);
  pressKey(s.host, GDK_KEY_Escape);
  EXPECT_EQ(s.focus(), inner) << where(s.focus());
  pressKey(s.host, GDK_KEY_Escape);
  EXPECT_EQ(s.focus(), &s.opener) << where(s.focus());
}

// A form stacked over a list: popped by its back button, by Escape, or by
// its own save, the focus is on the list's button that opened it; a button
// that went away meanwhile leaves the focus to the shell.
TEST_F(FocusReturnTest, APoppedScreenGivesTheFocusBackToItsOpener) {
  FocusScene s;
  auto stack = VelkiraStackController::create();
  auto list = std::shared_ptr<Gtk::Box>(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  Gtk::Button add("Agregar");
  Gtk::Button edit("Editar");
  list->pack_start(add, false, false);
  list->pack_start(edit, false, false);
  list->show_all();
  VelkiraStackPush rootArgs;
  rootArgs.title = "Agenda";
  stack->pushWidget(list, rootArgs);
  VelkiraStackScreen screen(stack);
  s.content.pack_start(screen, true, true);
  screen.show();
  s.window.settle();

  struct Row {
    const char* how;
    std::function<void(Gtk::Widget& form)> pop;
  } rows[] = {
      {"back button", [&](Gtk::Widget&) { click(screen.leadingButton()); }},
      {"Escape", [&](Gtk::Widget&) { pressKey(s.host, GDK_KEY_Escape); }},
      {"save", [&](Gtk::Widget&) { stack->pop(); }},
  };
  for (const Row& r : rows) {
    edit.grab_focus();
    auto form = std::make_shared<Gtk::Entry>();
    VelkiraStackPush args;
    args.title = "Editar contacto";
    stack->pushWidget(form, args);
    s.window.settle();
    form->grab_focus();
    s.window.settle();
    r.pop(*form);
    s.window.settle();
    ASSERT_EQ(stack->depth(), 1u) << r.how;
    EXPECT_EQ(s.focus(), &edit) << r.how << ": the focus went to " << where(s.focus());
  }

  add.grab_focus();
  auto form = std::make_shared<Gtk::Entry>();
  stack->pushWidget(form);
  s.window.settle();
  form->grab_focus();
  list->remove(add);
  stack->pop();
  s.window.settle();
  EXPECT_NE(s.focus(), &add);
  EXPECT_TRUE(s.focus() == nullptr || !isInside(*s.focus(), *form)) << where(s.focus());
}

// A drop-down whose choice refills its list (the audio profile's devices)
// keeps the focus: the next key reaches it again.
TEST_F(FocusReturnTest, ADropDownKeepsTheFocusAfterAChoice) {
  FocusScene s;
  Gtk::ComboBoxText combo;
  for (const char* id : {"a", "b", "c"}) combo.append(id, std::string("Micrófono ") + id);
  combo.set_active_id("a");
  bool filling = false;
  combo.signal_changed().connect([&] {
    if (filling) return;
    const std::string chosen = combo.get_active_id();
    filling = true;
    combo.remove_all();
    for (const char* id : {"a", "b", "c"}) combo.append(id, std::string("Micrófono ") + id);
    combo.set_active_id(chosen);
    filling = false;
  });
  s.content.pack_start(combo, false, false);
  combo.show();
  s.window.settle();
  combo.grab_focus();
  Gtk::Widget* button = s.focus();
  ASSERT_TRUE(button && isInside(*button, combo));
  combo.popup();
  ASSERT_TRUE(runUntil([&] { return combo.property_popup_shown().get_value(); }, 3000));
  // The operator goes down one entry and takes it.
  GtkWidget* menuWidget = nullptr;
  for (GList* l = gtk_window_list_toplevels(); l; l = g_list_delete_link(l, l)) {
    GtkWidget* top = GTK_WIDGET(l->data);
    if (gtk_widget_get_mapped(top) && GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(top)))) {
      menuWidget = gtk_bin_get_child(GTK_BIN(top));
    }
  }
  ASSERT_TRUE(menuWidget);
  GList* items = gtk_container_get_children(GTK_CONTAINER(menuWidget));
  ASSERT_GE(g_list_length(items), 2u);
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(menuWidget), GTK_WIDGET(g_list_nth_data(items, 1)),
                               TRUE);
  g_list_free(items);
  ASSERT_TRUE(runUntil([&] { return !combo.property_popup_shown().get_value(); }, 3000));
  s.window.settle();
  EXPECT_EQ(combo.get_active_id(), "b");
  ASSERT_TRUE(s.focus()) << "the focus fell to the window";
  EXPECT_TRUE(isInside(*s.focus(), combo)) << where(s.focus());
}

// The mapped pop-up menu's window (a drop-down's list or a menu), or none.
GtkWidget* shownMenuWindow() {
  GtkWidget* found = nullptr;
  for (GList* l = gtk_window_list_toplevels(); l; l = g_list_delete_link(l, l)) {
    GtkWidget* top = GTK_WIDGET(l->data);
    if (gtk_widget_get_mapped(top) && GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(top)))) found = top;
  }
  return found;
}

// A drop-down and a menu opened at the bottom of a 1280 x 720 window (on a
// larger screen) open inside the window, not past its bottom edge.
TEST_F(FocusReturnTest, MenusAndDropDownListsStayInsideTheWindow) {
  FocusScene s;
  Gtk::Box bottom(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::ComboBoxText combo;
  for (int i = 0; i < 10; ++i) combo.append(std::to_string(i), "Dispositivo " + std::to_string(i));
  combo.set_active(9);
  Gtk::Button more("Más");
  bottom.pack_start(combo, false, false);
  bottom.pack_start(more, false, false);
  s.content.pack_end(bottom, false, false);
  bottom.show_all();
  s.window.settle();
  Gtk::Menu menu;
  for (int i = 0; i < 10; ++i) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>("Acción " + std::to_string(i));
    menu.append(*item);
  }
  menu.show_all();
  menu.attach_to_widget(more);

  int wx = 0, wy = 0;
  s.window.window().get_window()->get_origin(wx, wy);
  const std::function<void()> opens[] = {
      [&] { combo.popup(); },
      [&] {
        menu.popup_at_widget(&more, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
      },
  };
  const char* names[] = {"drop-down", "menu"};
  for (int k = 0; k < 2; ++k) {
    opens[k]();
    GtkWidget* popup = nullptr;
    ASSERT_TRUE(runUntil([&] { return (popup = shownMenuWindow()) != nullptr; }, 3000)) << names[k];
    s.window.settle();
    int px = 0, py = 0;
    int h = 0;
    EXPECT_TRUE(runUntil(
        [&] {
          gdk_window_get_origin(gtk_widget_get_window(popup), &px, &py);
          h = gdk_window_get_height(gtk_widget_get_window(popup));
          return py + h <= wy + s.window.height();
        },
        2000))
        << names[k] << " reaches from " << py << " to " << py + h << ", the window ends at "
        << wy + s.window.height();
    EXPECT_GE(py, wy) << names[k];
    if (k == 0) {
      combo.popdown();
    } else {
      menu.popdown();
    }
    ASSERT_TRUE(runUntil([&] { return shownMenuWindow() == nullptr; }, 3000));
  }
}

// Every kind of button shows a ring when the keyboard puts the focus on it
// that an operator sees: where the ring is drawn, the focused button differs
// from the unfocused one by at least 3:1 (the contrast asked of a control's
// outline), the filled "Guardar" too, whose fill is the ring's usual colour.
TEST_F(FocusReturnTest, TheFocusRingOfEveryButtonKindIsClearlyVisible) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    FocusScene s(w, h);
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 24);
    row.set_margin_top(24);
    row.set_margin_start(24);
    struct Kind {
      const char* name;
      std::optional<VelkiraButtonStyle> style;
      int inset;  // where the ring is, from the button's edge
    } kinds[] = {{"icono", std::nullopt, 1},
                 {"Guardar", VelkiraButtonStyle::filled, 3},
                 {"Cancelar", VelkiraButtonStyle::text, 1},
                 {"Editar", VelkiraButtonStyle::outlined, 1}};
    std::vector<std::unique_ptr<Gtk::Button>> buttons;
    for (const Kind& k : kinds) {
      auto b = std::make_unique<Gtk::Button>();
      if (k.style) {
        b->set_label(k.name);
        applyButtonStyle(*b, *k.style);
      } else {
        b->get_style_context()->add_class("velkira-icon-button");
        b->set_relief(Gtk::RELIEF_NONE);
        b->add(*Gtk::make_managed<VelkiraIconView>(VelkiraIcons::menu, 24));
        b->set_size_request(48, 48);
        VelkiraAccessible::setTooltipAndName(*b, "Menú");
      }
      row.pack_start(*b, false, false);
      buttons.push_back(std::move(b));
    }
    s.content.pack_start(row, false, false);
    row.show_all();
    s.window.settle();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      Gtk::Button& b = *buttons[i];
      int x = 0, y = 0;
      b.translate_coordinates(s.window.window(), kinds[i].inset, b.get_allocated_height() / 2, x,
                              y);
      s.other.grab_focus();
      s.window.settle();
      showKeyboardFocus(s.window.window());
      const VelkiraColor before = pixelAt(render(s.window.window()), x, y);
      b.grab_focus();
      s.window.settle();
      showKeyboardFocus(s.window.window());
      const VelkiraColor ring = pixelAt(render(s.window.window()), x, y);
      EXPECT_GE(contrastRatio(ring, before), 3.0)
          << kinds[i].name << " at " << w << "x" << h << ": " << ::testing::PrintToString(ring)
          << " over " << ::testing::PrintToString(before);
      showKeyboardFocus(s.window.window());
      writePng(s.window.window(),
               "focus_ring_" +
                   std::string(kinds[i].name == std::string("icono") ? "icon" : kinds[i].name) +
                   "_" + std::to_string(w) + "x" + std::to_string(h));
    }
  }
}

// A control that cannot be used looks so: the icon of a disabled icon button
// (the call card's "Espera", "Teclado" and "Transferir" while a call rings
// out) and the label of a disabled button fade, where an enabled one stands
// out from its background.
TEST_F(FocusReturnTest, DisabledControlsAreDrawnDisabled) {
  FocusScene s;
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 24);
  row.set_margin_start(24);
  Gtk::Button icon, text("Transferir");
  icon.add(*Gtk::make_managed<VelkiraIconView>(VelkiraIcons::menu, 24));
  VelkiraAccessible::setTooltipAndName(icon, "Espera");
  icon.set_relief(Gtk::RELIEF_NONE);
  icon.set_size_request(48, 48);
  text.set_relief(Gtk::RELIEF_NONE);
  row.pack_start(icon, false, false);
  row.pack_start(text, false, false);
  s.content.pack_start(row, false, false);
  row.show_all();
  s.window.settle();
  for (Gtk::Button* b : {&icon, &text}) {
    b->set_sensitive(true);
    s.window.settle();
    const double enabled = strongestContrast(*b);
    b->set_sensitive(false);
    s.window.settle();
    const double disabled = strongestContrast(*b);
    EXPECT_GE(enabled, 4.5) << accessibleName(*b);
    EXPECT_LE(disabled, 2.5) << accessibleName(*b) << " looks enabled when it is not";
  }
  writePng(s.window.window(), "disabled_controls_1280x720");
}

// A multi-line field ("Nota (opcional)": a text view in a framed scroller)
// shows a ring while it has the focus, as a text input does, and none once
// the focus moved on.
TEST_F(FocusReturnTest, AMultiLineFieldShowsARingWhileItHasTheFocus) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    FocusScene s(w, h);
    Gtk::ScrolledWindow frame;
    Gtk::TextView note;
    VelkiraAccessible::setName(note, "Nota (opcional)");
    frame.set_shadow_type(Gtk::SHADOW_IN);
    frame.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    frame.set_min_content_height(60);
    frame.set_margin_start(24);
    frame.set_margin_end(24);
    frame.set_margin_top(24);
    frame.add(note);
    s.content.pack_start(frame, false, false);
    frame.show_all();
    s.window.settle();
    int x = 0, y = 0;
    frame.translate_coordinates(s.window.window(), 1, frame.get_allocated_height() / 2, x, y);
    const VelkiraColor before = pixelAt(render(s.window.window()), x, y);
    note.grab_focus();
    s.window.settle();
    const VelkiraColor ring = pixelAt(render(s.window.window()), x, y);
    EXPECT_EQ(ring, testTheme().colorScheme.primary) << w << "x" << h;
    EXPECT_GE(contrastRatio(ring, before), 3.0) << w << "x" << h;
    writePng(s.window.window(), "note_focus_ring_" + std::to_string(w) + "x" + std::to_string(h));
    s.other.grab_focus();
    s.window.settle();
    EXPECT_EQ(pixelAt(render(s.window.window()), x, y), before)
        << "the ring stays after the focus left";
  }
}

}  // namespace
