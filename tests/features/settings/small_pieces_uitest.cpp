// Small pieces of the settings, account, contact and backup screens, each as
// the operator meets it: the mouse wheel over a drop-down of a scrolled form
// scrolls the form; "Colchón de audio" is a heading, not a button; the
// plain-password warning shows its text in its colours, as the backup warning
// does; "Guardar sin cifrar" in the error colours; a contact's note at most
// two lines high and "Borrar contacto" with its icon; a contact's fields as
// wide as a line's on a wide window; the lines search's clear button with its
// icon.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/widgets/account_edit_screen.h"
#include "src/features/account/widgets/accounts_settings_screen.h"
#include "src/features/account/widgets/plain_password_warning.h"
#include "src/features/audio/data/call_audio_settings_notifier.h"
#include "src/features/backup/widgets/backup_warning_box.h"
#include "src/features/call/presentation/call_colors.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/lines/presentation/lines_screen_model.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/settings/widgets/settings_screen.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {
namespace {

using namespace testing_support;

// A colour as #RRGGBB, for comparing a drawn colour with a theme role.
std::string hex(const Gdk::RGBA& c) {
  // Eight bytes hold '#', six digits and the closing null. The channels have 16 bits, and the
  // shift keeps the high byte: 0xB3B3 becomes B3. Alpha is dropped.
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", static_cast<unsigned>(c.get_red_u() >> 8),
                static_cast<unsigned>(c.get_green_u() >> 8),
                static_cast<unsigned>(c.get_blue_u() >> 8));
  return out;
}
// Gives theme colours the same text form as drawn ones, so the two can be compared as strings and
// a failure prints both readably.
std::string hex(VelkiraColor c) {
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", static_cast<unsigned>(c.red()),
                static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
  return out;
}
// The colour is read for the state the widget is in now; an insensitive or hovered widget may give
// another one.
std::string textColour(Gtk::Widget& w) {
  return hex(w.get_style_context()->get_color(w.get_style_context()->get_state()));
}
std::string background(Gtk::Widget& w) {
  GdkRGBA* c = nullptr;
  auto style = w.get_style_context();
  // GTK returns a newly allocated colour here. Wrapping it without a copy hands that memory to the
  // wrapper, which frees it, so it must not be freed again. If no colour comes back the result is
  // an empty string, which equals no #RRGGBB value.
  gtk_style_context_get(style->gobj(), static_cast<GtkStateFlags>(style->get_state()), "background-color", &c, nullptr);
  return c ? hex(Glib::wrap(c, false)) : "";
}

// One turn of the mouse wheel over the widget's centre, as the window
// system delivers it: to the topmost window there.
void wheelDown(Gtk::Widget& widget) {
  // The search starts from the toplevel because a widget need not have a GdkWindow of its own. The
  // widget must already be shown and laid out, since its centre is worked out from its allocated
  // size.
  GtkWidget* top = gtk_widget_get_toplevel(widget.gobj());
  GdkWindow* window = gtk_widget_get_window(top);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget.gobj(), top, widget.get_allocated_width() / 2,
                                   widget.get_allocated_height() / 2, &x, &y);
  int wx = 0, wy = 0;
  // The innermost window under the point.
  GdkWindow* at = window;
  // px and py are kept relative to the window in `at`. If the point is (300, 200) and the child
  // under it sits at (100, 50), the next round looks for (200, 150) inside that child. The loop
  // ends when no visible child holds the point.
  double px = x, py = y;
  for (bool deeper = true; deeper;) {
    deeper = false;
    // The list belongs to GDK and is not freed. GDK keeps the topmost child first, so the first
    // hit is the one the pointer would touch.
    for (GList* l = gdk_window_peek_children(at); l; l = l->next) {
      auto* child = static_cast<GdkWindow*>(l->data);
      if (!gdk_window_is_visible(child)) continue;
      gdk_window_get_position(child, &wx, &wy);
      // The right and bottom edges are excluded, so a point on the border of two adjoining windows
      // belongs to one of them.
      if (px >= wx && py >= wy && px < wx + gdk_window_get_width(child) &&
          py < wy + gdk_window_get_height(child)) {
        at = child;
        px -= wx;
        py -= wy;
        deeper = true;
        break;
      }
    }
  }
  GdkEvent* e = gdk_event_new(GDK_SCROLL);
  // gdk_event_free releases the event's window, so the event needs a reference of its own; without
  // it the widget's window would lose one it still counts on.
  e->scroll.window = GDK_WINDOW(g_object_ref(at));
  e->scroll.send_event = TRUE;
  e->scroll.time = GDK_CURRENT_TIME;
  e->scroll.x = px;
  e->scroll.y = py;
  e->scroll.direction = GDK_SCROLL_DOWN;
  // A real wheel event carries a device, and handlers may ask for it, so the seat's pointer is set
  // as both device and source.
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  gdk_event_set_device(e, pointer);
  gdk_event_set_source_device(e, pointer);
  // The event goes through GTK's main dispatch instead of straight to a widget's signal. It
  // therefore starts at the widget under the pointer and travels up through the parents until one
  // handles it, which is what decides between the drop-down and the form.
  gtk_main_do_event(e);
  gdk_event_free(e);
  settle(widget);
}

// Gives each test a container with a fake engine in it and temporary storage. Tests of a whole
// section call openShell; tests of a single screen build a local UiWindow instead, and the window
// and shell members then stay null.
class SmallPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the bodies can use GTK without
    // checking for a display.
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    VelkiraSystemNotifications::resetForTesting();
    // The fake engine goes into the container before a test builds any screen on it.
    useEngine(container, engine);
  }
  void TearDown() override {
    // The widgets go first because they were built on the container; disposing of it under a live
    // shell would leave them using a dead one. settleApp then runs what the disposal queued.
    shell.reset();
    window.reset();
    container.dispose();
    settleApp();
    // The notification state is static and outlives the fixture, so it is reset at both ends of a
    // test.
    VelkiraSystemNotifications::resetForTesting();
  }
  void openShell(AppSection section, int width = 1280, int height = 720) {
    window = std::make_unique<UiWindow>(width, height);
    shell = std::make_unique<MainNavigationShell>(container);
    window->show(*shell);
    shell->goTo(section);
    settleAll();
  }
  void settleAll() {
    settleApp();
    // The shell is laid out after the app's pending work, so that changes of state have reached
    // the widgets. The check allows a call before a shell exists.
    if (shell) settle(*shell);
  }

  // Members are destroyed in reverse order: the shell and window before the container, and the
  // storage environment last, after whatever may still use it.
  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<MainNavigationShell> shell;
};

TEST_F(SmallPieces, TheWheelOverADropDownScrollsTheFormNotTheValue) {
  openShell(AppSection::settings, 1280, 720);
  auto* settings = findFirst<SettingsScreen>(*shell, true);
  ASSERT_NE(settings, nullptr);
  Gtk::ComboBox* jitter = nullptr;
  // More than one widget can carry this name, so the drop-down is picked out by its type, and each
  // match is also checked not to be a button.
  for (Gtk::Widget* w : findAllByName(*settings, "Colchón de audio")) {
    if (auto* combo = dynamic_cast<Gtk::ComboBox*>(w)) jitter = combo;
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(w), nullptr)
        << "the tile opens nothing: it is no button";
  }
  ASSERT_NE(jitter, nullptr);
  // The drop-down in view, with the form able to scroll further down.
  auto adjustment = settings->get_vadjustment();
  // y is the drop-down's place in the form. At y = 900 the form scrolls to 700 and leaves 200
  // pixels above the drop-down; at y = 120 the result would be negative and is held at 0.
  int x = 0, y = 0;
  jitter->translate_coordinates(*settings->get_child(), 0, 0, x, y);
  adjustment->set_value(std::max(0, y - 200));
  settleAll();
  // Without room left below, the form could not move and the last check would fail for a reason
  // that has nothing to do with the wheel.
  ASSERT_LT(adjustment->get_value() + adjustment->get_page_size(), adjustment->get_upper());
  const int before = jitter->get_active_row_number();
  const double scrolled = adjustment->get_value();
  wheelDown(*jitter);
  settleAll();
  EXPECT_EQ(jitter->get_active_row_number(), before) << "the value stays";
  // The row comes from the widget and this value from the stored setting, so a change in either
  // one is noticed.
  EXPECT_EQ(container.read(callAudioSettingsProvider).jitterBufferMs, 120);
  EXPECT_GT(adjustment->get_value(), scrolled) << "the form scrolls";
}

TEST_F(SmallPieces, WarningsShowTheirTextInTheirColours) {
  // This local window hides the fixture's member of the same name. It is declared before the
  // widgets it shows, so they are destroyed first.
  UiWindow window(800, 600);
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 12);
  // The password switch's warning, as the switch holds it: kept out of its
  // show_all, shown by itself while the file is in use.
  PlainPasswordWarning plain;
  plain.set_no_show_all(true);
  column.pack_start(plain, false, false);
  Gtk::Box backup;
  Gtk::Label backupText;
  buildWarningBox(backup, backupText, "Las contraseñas van sin cifrar en este archivo.");
  column.pack_start(backup, false, false);
  window.show(column);
  // This shows the warning itself and not its children, so the label inside must have been made
  // visible by the warning's own code.
  plain.set_visible(true);
  window.settle();
  Gtk::Label* plainText = findLabel(plain, PlainPasswordWarning::kText);
  ASSERT_NE(plainText, nullptr);
  // is_visible() takes the parents into account too, so it fails if either the label or a box
  // around it is hidden.
  EXPECT_TRUE(plainText->is_visible()) << "the warning shows its text";
  const std::string onError = hex(testTheme().colorScheme.onErrorContainer);
  EXPECT_EQ(textColour(*plainText), onError);
  EXPECT_EQ(plainText->get_style_context()->get_font(plainText->get_style_context()->get_state())
                .get_weight(),
            Pango::WEIGHT_BOLD);
  EXPECT_EQ(textColour(backupText), onError) << "the backup warning's colour reaches its text";
  // The picture is for looking at; no check reads it.
  writePng(window.window(), "warnings_plain_and_backup");
}

TEST_F(SmallPieces, SaveUnencryptedIsInTheErrorColours) {
  openShell(AppSection::settings);
  auto alive = std::make_shared<int>(0);
  auto* settings = findFirst<SettingsScreen>(*shell, true);
  ASSERT_NE(settings, nullptr);
  // The offer is asynchronous: it stays pending until a button is pressed, so waiting for it here
  // would block the test.
  auto offer = offerPlainPasswordStorage(*settings, container, alive);
  settleAll();
  // The button is searched for from the window, because the offer is not expected inside the
  // settings screen.
  auto* save = dynamic_cast<Gtk::Button*>(findByName(window->window(), "Guardar sin cifrar"));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(background(*save), hex(testTheme().colorScheme.error));
  Gtk::Label* label = findLabel(*save, "Guardar sin cifrar");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(textColour(*label), hex(testTheme().colorScheme.onError));
  writePng(window->window(), "plain_password_offer_1280x720");
  auto* cancel = dynamic_cast<Gtk::Button*>(findByName(window->window(), "Cancelar"));
  ASSERT_NE(cancel, nullptr);
  cancel->clicked();
  settleAll();
  // The result is read after the task is known to be done, hence the fatal check. Cancelling
  // counts as an answer, and the answer is false.
  ASSERT_TRUE(runUntil([&] { return offer.isDone(); }));
  EXPECT_FALSE(offer.result());
}

TEST_F(SmallPieces, AContactsNoteIsAtMostTwoLinesAndDeleteHasItsIcon) {
  UiWindow window(1280, 720);
  Contact ana("ct-1", "Ana", "201", std::nullopt, "una\ndos\ntres\ncuatro\ncinco");
  ContactEditScreen screen(container, ana);
  window.show(screen);
  window.settle();
  Gtk::TextView* note = nullptr;
  for (Gtk::Widget* w : findAllByName(screen, "Nota (opcional)")) {
    if (auto* view = dynamic_cast<Gtk::TextView*>(w)) note = view;
  }
  ASSERT_NE(note, nullptr);
  auto* box = note->get_parent();
  ASSERT_NE(box, nullptr);
  Pango::FontMetrics metrics = note->get_pango_context()->get_metrics(
      note->get_style_context()->get_font(), note->get_pango_context()->get_language());
  // Pango measures in units of 1/1024 pixel: an ascent of 15360 and a descent of 4096 make 19
  // pixels.
  const int line = (metrics.get_ascent() + metrics.get_descent()) / PANGO_SCALE;
  // With a 19-pixel line the box must be at least 38 and less than 3 * 19 + 12 = 69 pixels high,
  // while five lines would take 95. The 12 leaves room for padding.
  EXPECT_LT(box->get_allocated_height(), 3 * line + 12) << "five lines of note, two shown";
  EXPECT_GE(box->get_allocated_height(), 2 * line) << "two lines shown";
  Gtk::Widget* remove = findByName(screen, "Borrar contacto");
  ASSERT_NE(remove, nullptr);
  auto* icon = findFirst<VelkiraIconView>(*remove, true);
  ASSERT_NE(icon, nullptr) << "the delete icon";
  EXPECT_EQ(icon->icon().codePoint, 0xE872u);
  writePng(window.window(), "contact_edit_note_1280x720");
}

// A contact's fields keep the line form's readable width on a wide window
// (centred in the pane) instead of stretching across it; at 1280 both fill
// the same column too.
TEST_F(SmallPieces, AContactsFieldsAreAsWideAsALinesFields) {
  // The secret store is replaced before the line form is built, so the form works with one in
  // memory.
  useKeyringOnly(container, std::make_shared<MemorySecretStore>());
  for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(width);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    UiWindow window(width, height);
    ContactEditScreen contact(container, std::nullopt);
    window.show(contact);
    window.settle();
    Gtk::Widget* name = findByName(contact, "Nombre");
    ASSERT_NE(name, nullptr);
    // The width and start are taken now, while the contact form is on show and laid out; the same
    // window shows the line form next.
    const int contactField = name->get_allocated_width();
    int x = 0, y = 0;
    name->translate_coordinates(contact, 0, 0, x, y);
    const int contactStart = x;
    writePng(window.window(), "contact_edit_" + size);

    AccountEditScreen line(container, newSipAccount(), true);
    window.show(line);
    // Both forms are measured in the same window at the same size, so a difference can come from
    // the forms alone.
    window.settle();
    Gtk::Widget* label = findByName(line, "Nombre de la línea (opcional)");
    ASSERT_NE(label, nullptr);
    const int lineField = label->get_allocated_width();
    EXPECT_EQ(contactField, lineField) << "the line form's fields are " << lineField;
    EXPECT_LE(contactField, VelkiraReadableWidth::kMaxWidth);
    // Centred: as much room on its left as on its right.
    EXPECT_NEAR(contactStart, width - contactStart - contactField, 2);
  }
}

// A contact refused for a missing field puts the cursor in the first such
// field, as the line form does, instead of leaving it on "Guardar".
TEST_F(SmallPieces, ARefusedContactFocusesItsFirstFieldInError) {
  UiWindow window(1280, 720);
  ContactEditScreen contact(container, std::nullopt);
  window.show(contact);
  window.settle();
  // Other widgets can have the field's name, so the first match that is an entry is taken; null
  // means there is none.
  auto entryNamed = [&](const char* name) -> Gtk::Entry* {
    for (Gtk::Widget* w : findAllByName(contact, name)) {
      if (auto* e = dynamic_cast<Gtk::Entry*>(w)) return e;
    }
    return nullptr;
  };
  Gtk::Entry* name = entryNamed("Nombre");
  Gtk::Entry* number = entryNamed("Número");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(number, nullptr);
  auto* save = dynamic_cast<Gtk::Button*>(findByName(contact, "Guardar"));
  ASSERT_NE(save, nullptr);
  const struct {
    const char* name;
    const char* number;
    Gtk::Entry* focused;
  } cases[] = {{"Ana", "", number}, {"", "", name}, {"", "201", name}};
  // The cases share one screen, so each sets both fields anew. With both empty, the name wins
  // because it comes first.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "/" + c.number);
    name->set_text(c.name);
    number->set_text(c.number);
    // The focus is put on the button first. Otherwise the third case, which expects the name field
    // like the second, would pass on the focus left there.
    save->grab_focus();
    save->clicked();
    window.settle();
    EXPECT_TRUE(container.read(contactsProvider).empty());
    EXPECT_EQ(window.window().get_focus(), c.focused);
  }
}

TEST_F(SmallPieces, TheLinesSearchsClearButtonShowsItsIcon) {
  useKeyringOnly(container, std::make_shared<MemorySecretStore>());
  auto importing = container.notifier(accountsProvider)
                       .import({lineModel("a", {.label = "Recepción"})}, {}, false);
  // The line is imported before the shell opens, so the lines screen has something to search.
  ASSERT_TRUE(awaitTask(importing).isSuccess());
  openShell(AppSection::lines);
  auto* lines = findFirst<LinesScreen>(*shell, true);
  ASSERT_NE(lines, nullptr);
  Gtk::Entry* search = nullptr;
  for (Gtk::Widget* w : findAllByName(*lines, LinesScreenModel::kSearchHint)) {
    if (auto* entry = dynamic_cast<Gtk::Entry*>(w)) search = entry;
  }
  ASSERT_NE(search, nullptr);
  search->set_text("recep");
  settleAll();
  ASSERT_EQ(container.read(lineQueryProvider), "recep") << "the search reached the list";
  // The button is looked up even if it is hidden, so a hidden one fails the visibility check below
  // with its own message and not as a null pointer.
  Gtk::Widget* clear = findByName(*lines, "Borrar búsqueda", /*anyState=*/true);
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->is_visible()) << "shown while there is text to clear";
  auto* icon = findFirst<VelkiraIconView>(*clear);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->is_visible()) << "the button shows its icon, not an empty square";
}

TEST_F(SmallPieces, AccountStatusIconsAndTheCentralChipsServerIcon) {
  useKeyringOnly(container, std::make_shared<MemorySecretStore>());
  for (const char* id : {"pbx-n", "pbx-s"}) {
    Central c;
    c.id = id;
    c.name = std::string("Sede ") + id;
    c.domain = "pbx";
    awaitTask(container.notifier(centralsProvider).save(c));
  }
  const SipAccountModel line = lineModel("a", {.label = "Recepción"}, {.centralId = "pbx-n"});
  // Passwords are matched to lines by account id, so the key is taken from the model itself.
  std::map<std::string, std::string> passwords{{line.account().id, "pw"}};
  ASSERT_TRUE(
      awaitTask(container.notifier(accountsProvider).import({line}, std::move(passwords), false))
          .isSuccess());
  // The registration is set after the import, on the id the account list now holds, so that it
  // belongs to an existing account.
  engine->setRegistration(container.read(accountsProvider).front().account().id,
                          RegistrationState::registered());
  settleApp();
  UiWindow window(1280, 720);
  AccountsSettingsScreen screen(container);
  window.show(screen);
  window.settle();
  // The app is settled between two layout passes, so updates set off by the screen's first display
  // are laid out before the icons are read.
  settleApp();
  window.settle();
  // The status icon coloured from registrationColor: green once registered.
  VelkiraIconView* status = nullptr;
  for (VelkiraIconView* icon : findAll<VelkiraIconView>(screen)) {
    if (icon->icon().codePoint == 0xE061) status = icon;
  }
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(textColour(*status), hex(VelkiraColor(*registrationColor(RegistrationStatus::registered))));
  // The central filter chip (two centrals) with its server icon.
  Gtk::Widget* chip = findByName(screen, "Central: todas");
  ASSERT_NE(chip, nullptr);
  bool server = false;
  // The chip may hold other icons as well, so one match among them is enough.
  for (VelkiraIconView* icon : findAll<VelkiraIconView>(*chip)) {
    server = server || icon->icon().codePoint == 0xE875;
  }
  EXPECT_TRUE(server) << "the chip shows a small server icon";
  writePng(window.window(), "accounts_status_icons_1280x720");
}

}  // namespace
}  // namespace tavrin
