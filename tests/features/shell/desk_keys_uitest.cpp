// The desk worked by keyboard alone, in the whole shell on the fake engine:
// - Tab and Shift+Tab move through every form's controls and through the
//   lists, and never stop on a screen itself, on the shell or on nothing;
// - Escape in a search that holds text clears it and nothing else, in an
//   empty one it goes on to the hang-up;
// - Escape never closes a form with unsaved changes: it hangs up and the
//   form keeps what was typed; "Volver" still closes it;
// - an answer key just after the last caller stopped ringing neither loads
//   nor places a call;
// - a held key is forgotten when the window loses the focus.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/async/manual_clock.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/widgets/account_screens.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/centrals/widgets/central_screens.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/contacts/presentation/contacts_screen_model.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "src/features/dialer/presentation/dial_number.h"
#include "src/features/dialer/widgets/dialer_screen.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/history/presentation/history_screen_model.h"
#include "src/features/lines/presentation/lines_screen_model.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/features/shell/shell_on_keys.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"

namespace tavrin {
namespace {

using namespace testing_support;

class DeskKeysTest : public ShellOnKeys {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, std::make_shared<MemorySecretStore>());
    auto imported = container.notifier(accountsProvider).import({lineModel("a")}, {}, false);
    ASSERT_TRUE(awaitTask(imported).isSuccess());
    settleApp();
    container.read(sipControllerProvider);
    engine->setRegistration("a", RegistrationState::registered());
    // A new contact's id is the time: the clock moves between the two, or
    // the second would take the first one's place.
    for (const auto& [name, number] : {std::pair{"Ana", "101"}, std::pair{"Beto", "102"}}) {
      ASSERT_TRUE(
          awaitTask(
              container.notifier(contactsProvider).save(Contact(Contact::newId(), name, number)))
              .isSuccess());
      clock.advance(1);
    }
    settleApp();
  }
  SipCall talking() { return connectedCall(); }
  // Tab (or Shift+Tab) until the focus is on target, at most steps times.
  // Each stop must be a control of the screens: never nothing, the shell,
  // or a stack screen itself (where typed keys go nowhere).
  ::testing::AssertionResult tabTo(Gtk::Widget& target, bool back = false, int steps = 40) {
    std::string path;
    for (int i = 0; i < steps; ++i) {
      if (back) {
        pressKey(*shell_, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
      } else {
        pressKey(*shell_, GDK_KEY_Tab);
      }
      settle();
      Gtk::Widget* now = focus();
      if (!now) return ::testing::AssertionFailure() << "Tab " << i + 1 << " focused nothing";
      if (now == shell_.get() || dynamic_cast<VelkiraStackScreen*>(now)) {
        return ::testing::AssertionFailure()
               << "Tab " << i + 1 << " stopped on " << G_OBJECT_TYPE_NAME(now->gobj());
      }
      if (now == &target) return ::testing::AssertionSuccess();
      path += std::string(G_OBJECT_TYPE_NAME(now->gobj())) + " \"" + accessibleName(*now) + "\"\n";
    }
    return ::testing::AssertionFailure() << "not reached in " << steps << " presses:\n" << path;
  }
  std::string topTitle(AppSection section) {
    const VelkiraStackEntry* top = stackOf(section)->top();
    return top && top->stackable ? top->stackable->stackTitle() : "";
  }
};

// Every form, typed into and walked by Tab on to its save button and back.
TEST_F(DeskKeysTest, TabWalksEveryFormOnToItsSaveButtonAndShiftTabBack) {
  struct Form {
    const char* title;
    AppSection section;
    std::function<VelkiraStackablePtr()> make;
    const char* firstField;  // typed into
    const char* save;
  };
  const Form forms[] = {
      {"Nuevo contacto", AppSection::contacts,
       [&] { return std::make_shared<ContactEditScreen>(container, std::nullopt); }, "Nombre",
       "Guardar"},
      {"Nueva cuenta", AppSection::settings,
       [&] { return accountEditScreen(container, std::nullopt); }, "Interno",
       "Guardar y registrar"},
      {"Nueva central", AppSection::settings,
       [&] { return centralEditScreen(container, std::nullopt); }, "Host o IP", "Guardar"},
  };
  MainNavigationShell& shell = open();
  for (const Form& form : forms) {
    SCOPED_TRACE(form.title);
    shell.goTo(form.section);
    stackOf(form.section)->push(form.make());
    settle();
    ASSERT_EQ(topTitle(form.section), form.title);
    auto* screen = dynamic_cast<Gtk::Widget*>(stackOf(form.section)->top()->stackable.get());
    ASSERT_NE(screen, nullptr);
    Gtk::Entry* first = shownEntry(*screen, form.firstField);
    ASSERT_NE(first, nullptr) << form.firstField;
    typeText(*first, "101");
    Gtk::Widget* save = shownButton(*screen, form.save);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(tabTo(*save));
    EXPECT_TRUE(tabTo(*first, true));
    EXPECT_EQ(first->get_text(), "101");
    stackOf(form.section)->pop();
    settle();
  }
}

// The lists: from their search on into their rows and buttons, and back.
TEST_F(DeskKeysTest, TabWalksIntoEveryListAndBack) {
  MainNavigationShell& shell = open();
  engine->endCall(talking().id);  // the calls list shows its search once it has a call
  settle();
  struct List {
    AppSection section;
    const char* search;
  };
  for (const List& list : {List{AppSection::contacts, ContactsScreenModel::kSearchHint},
                           List{AppSection::lines, LinesScreenModel::kSearchHint},
                           List{AppSection::history, HistoryScreenModel::kSearchHint}}) {
    SCOPED_TRACE(list.search);
    shell.goTo(list.section);
    settle();
    Gtk::Entry* search = shownEntry(shell, list.search);
    ASSERT_NE(search, nullptr);
    search->grab_focus();
    settle();
    // Onward, some controls further than the search (a row, a button).
    for (int i = 0; i < 3; ++i) {
      pressKey(shell, GDK_KEY_Tab);
      settle();
      Gtk::Widget* now = focus();
      ASSERT_NE(now, nullptr) << "Tab " << i + 1;
      EXPECT_NE(now, &shell);
      EXPECT_EQ(dynamic_cast<VelkiraStackScreen*>(now), nullptr)
          << "Tab " << i + 1 << " stopped on the screen";
    }
    EXPECT_NE(focus(), search);
    EXPECT_TRUE(tabTo(*search, true));
  }
  // The Agenda's list is a stop of its own, whose arrows move through the
  // rows and Enter opens the contact under the cursor; Right moves on to the
  // row's "Llevar al teclado", which Enter works.
  // (Long past the call's ringing: an Enter just after it is the caller's.)
  clock.advance(LateAnswerKeys::kAfterRingingMs + 1000);
  shell.goTo(AppSection::contacts);
  settle();
  shownEntry(shell, ContactsScreenModel::kSearchHint)->grab_focus();
  Gtk::TreeView* rows = nullptr;
  for (int i = 0; i < 6 && !rows; ++i) {
    pressKey(shell, GDK_KEY_Tab);
    settle();
    rows = dynamic_cast<Gtk::TreeView*>(focus());
  }
  ASSERT_TRUE(rows) << "Tab reaches the contacts' list";
  auto cursorRow = [&] {
    Gtk::TreeModel::Path path;
    Gtk::TreeViewColumn* column = nullptr;
    rows->get_cursor(path, column);
    return path.empty() ? -1 : path[0];
  };
  EXPECT_EQ(cursorRow(), 0) << "the list takes the focus on its first row";
  pressKey(shell, GDK_KEY_Down);
  settle();
  ASSERT_EQ(cursorRow(), 1) << "Down moves on to Beto";
  pressKey(shell, GDK_KEY_Return);
  settle();
  ASSERT_EQ(topTitle(AppSection::contacts), "Editar contacto");
  {
    auto* editor =
        dynamic_cast<Gtk::Widget*>(stackOf(AppSection::contacts)->top()->stackable.get());
    ASSERT_NE(editor, nullptr);
    Gtk::Entry* name = shownEntry(*editor, "Nombre");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->get_text(), "Beto");
  }
  stackOf(AppSection::contacts)->pop();
  settle();
  rows->grab_focus();
  settle();
  pressKey(shell, GDK_KEY_Up);
  settle();
  EXPECT_EQ(cursorRow(), 0) << "Up moves back to Ana";
  pressKey(shell, GDK_KEY_Right);
  settle();
  pressKey(shell, GDK_KEY_Return);
  settle();
  EXPECT_EQ(container.read(dialNumberProvider), "101") << "Ana's number";
  EXPECT_EQ(shell.currentSection(), AppSection::dialer);
  EXPECT_NE(topTitle(AppSection::contacts), "Editar contacto") << "the form stays closed";
}

TEST_F(DeskKeysTest, EscapeInASearchWithTextClearsItAndInAnEmptyOneHangsUp) {
  MainNavigationShell& shell = open();
  struct Search {
    AppSection section;
    const char* name;
  };
  for (const Search& s : {Search{AppSection::lines, LinesScreenModel::kSearchHint},
                          Search{AppSection::contacts, ContactsScreenModel::kSearchHint},
                          Search{AppSection::history, HistoryScreenModel::kSearchHint}}) {
    SCOPED_TRACE(s.name);
    shell.goTo(s.section);
    talking();
    Gtk::Entry* search = shownEntry(shell, s.name);
    ASSERT_NE(search, nullptr);
    typeText(*search, "bench");
    const std::size_t before = hangups();
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(search->get_text(), "") << "the search is cleared";
    EXPECT_EQ(hangups(), before) << "and the call goes on";
    EXPECT_TRUE(search->is_focus());
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_EQ(engine->commandsOf("hangup").size(), before + 1) << "an empty search lets Escape on";
  }
}

// In a section's stack and in a side sheet (as the dialer opens "Nuevo
// contacto"), and for the line form: a form as it opened closes on Escape;
// one with something typed stays, and Escape hangs up.
TEST_F(DeskKeysTest, EscapeNeverClosesAFormWithUnsavedChanges) {
  MainNavigationShell& shell = open();
  struct Case {
    const char* what;
    bool sheet;
    std::function<VelkiraStackablePtr()> make;
    const char* field;
  };
  const Case cases[] = {
      {"contact in the Agenda", false,
       [&] { return std::make_shared<ContactEditScreen>(container, std::nullopt); }, "Nombre"},
      {"contact in a side sheet", true,
       [&] { return std::make_shared<ContactEditScreen>(container, std::nullopt); }, "Nombre"},
      {"line form in the Agenda's stack", false,
       [&] { return accountEditScreen(container, std::nullopt); }, "Interno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell.goTo(AppSection::contacts);
    auto stack = stackOf(AppSection::contacts);
    auto openForm = [&] {
      VelkiraStackablePtr form = c.make();
      if (c.sheet) {
        VelkiraNav::open(shell.header(), form);
      } else {
        stack->push(form);
      }
      settle();
      return form;
    };
    auto shown = [&](const VelkiraStackablePtr& form) {
      auto* w = dynamic_cast<Gtk::Widget*>(form.get());
      return w->get_mapped();
    };
    talking();
    const std::size_t before = hangups();

    // As it opened: Escape closes it, the call goes on.
    VelkiraStackablePtr form = openForm();
    ASSERT_TRUE(shown(form));
    EXPECT_FALSE(form->hasUnsavedChanges());
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_FALSE(shown(form)) << "an untouched form closes";
    EXPECT_EQ(hangups(), before);

    // Something typed: the form stays with it, Escape hangs up.
    form = openForm();
    Gtk::Entry* field = shownEntry(*dynamic_cast<Gtk::Widget*>(form.get()), c.field);
    ASSERT_NE(field, nullptr);
    typeText(*field, "101");
    ASSERT_EQ(field->get_text(), "101");
    EXPECT_TRUE(form->hasUnsavedChanges());
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_TRUE(shown(form)) << "Escape kept the form";
    EXPECT_EQ(field->get_text(), "101");
    EXPECT_EQ(hangups(), before + 1) << "and hung up";
    ASSERT_TRUE(container.read(sipControllerProvider).calls.empty());
    pressKey(shell, GDK_KEY_Escape);
    settle();
    EXPECT_TRUE(shown(form)) << "without a call too";

    // Typed back to how it opened, it closes again.
    field->set_text("");
    settle();
    EXPECT_FALSE(form->hasUnsavedChanges());
    field->set_text("9");
    // "Volver" (or the sheet's close) still closes it.
    if (c.sheet) {
      auto sheets = VelkiraSideSheet::openSheets(shell.appShell());
      ASSERT_EQ(sheets.size(), 1u);
      VelkiraStackScreen& screen = sheets.back()->stackScreen();
      click(screen.leadingButton().get_visible() ? screen.leadingButton() : screen.closeButton());
    } else {
      Gtk::Widget* back = shownButton(shell, VelkiraStackScreen::kBackTooltip);
      ASSERT_NE(back, nullptr);
      click(*back);
    }
    settle();
    EXPECT_FALSE(shown(form)) << "the back button closes it";
    EXPECT_EQ(stack->depth(), 1u);
  }
}

// A new line's audio, chosen on its form, waits for the first save too.
TEST_F(DeskKeysTest, ANewLinesAudioChoiceIsAnUnsavedChange) {
  MainNavigationShell& shell = open();
  shell.goTo(AppSection::lines);
  settle();
  VelkiraStackablePtr form = accountEditScreen(container, std::nullopt);
  stackOf(AppSection::lines)->push(form);
  settle();
  EXPECT_FALSE(form->hasUnsavedChanges());
  auto switches = findAll<Gtk::Switch>(*dynamic_cast<Gtk::Widget*>(form.get()));
  ASSERT_FALSE(switches.empty());
  switches.front()->set_active(!switches.front()->get_active());
  settle();
  EXPECT_TRUE(form->hasUnsavedChanges());
  talking();
  pressKey(shell, GDK_KEY_Escape);
  settle();
  EXPECT_EQ(stackOf(AppSection::lines)->depth(), 2u) << "the form stays";
  EXPECT_EQ(hangups(), 1u);
}

// A caller gives up (or Enter just answered): an Enter in the next second
// is the operator's answer too late. It neither places the typed number nor
// loads the last one; after that second Enter dials again.
TEST_F(DeskKeysTest, AnAnswerKeyJustAfterTheRingingStoppedPlacesNoCall) {
  MainNavigationShell& shell = open();
  auto* dialer = findFirst<DialerScreen>(shell, true);
  ASSERT_NE(dialer, nullptr);
  auto calls = [&] { return engine->commandsOf("call").size(); };
  struct Stop {
    const char* how;
    bool answered;
  };
  for (const Stop& stop : {Stop{"the caller gave up", false}, Stop{"answered", true}}) {
    SCOPED_TRACE(stop.how);
    dialer->numberField().set_text("");
    typeText(dialer->numberField(), "2001");
    const SipCall ringing = engine->incomingCall("a", "sip:100@pbx");
    settle();
    if (stop.answered) {
      pressKey(shell, GDK_KEY_Return);
      settle();
      ASSERT_EQ(engine->commandsOf("answer").size(), 1u);
      engine->connect(ringing.id);
      settle();
    } else {
      engine->endCall(ringing.id, "Cancelada");
      settle();
    }
    for (guint key : {guint(GDK_KEY_Return), guint(GDK_KEY_KP_Enter), guint(GDK_KEY_Return)}) {
      clock.advance(300);
      dialer->numberField().grab_focus();
      pressKey(shell, key);
      settle();
    }
    EXPECT_EQ(calls(), 0u) << "no call within the second";
    EXPECT_EQ(dialer->numberField().get_text(), "2001");
    if (stop.answered) {
      engine->endCall(ringing.id);
      settle();
    }
  }
  clock.advance(LateAnswerKeys::kAfterRingingMs);
  dialer->numberField().grab_focus();
  pressKey(shell, GDK_KEY_Return);
  settle();
  EXPECT_EQ(calls(), 1u) << "then Enter dials the typed number";

  // With the field empty a late Enter does not load the last number either.
  std::vector<std::string> live;
  for (const auto& [id, call] : container.read(sipControllerProvider).calls) live.push_back(id);
  for (const std::string& id : live) engine->endCall(id);
  settle();
  ASSERT_TRUE(runUntil([&] { return container.read(lastOutgoingCallProvider).has_value(); }, 5000));
  dialer->numberField().set_text("");
  const SipCall gaveUp = engine->incomingCall("a", "sip:300@pbx");
  settle();
  engine->endCall(gaveUp.id, "Cancelada");
  settle();
  clock.advance(500);
  dialer->numberField().grab_focus();
  pressKey(shell, GDK_KEY_Return);
  settle();
  EXPECT_EQ(dialer->numberField().get_text(), "") << "nothing loaded within the second";
  clock.advance(LateAnswerKeys::kAfterRingingMs);
  pressKey(shell, GDK_KEY_Return);
  settle();
  EXPECT_EQ(dialer->numberField().get_text(), "2001") << "later Enter loads the last number";
  EXPECT_EQ(calls(), 1u);
}

// The window loses the focus while a key that acted is held: its release
// goes elsewhere, and its next press still acts.
TEST_F(DeskKeysTest, AHeldKeyIsForgottenWhenTheWindowLosesTheFocus) {
  open();
  const SipCall first = talking();
  window_->window().unset_focus();
  // Escape down (it hangs up), then the focus leaves before its release.
  GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
  press->key.window = GDK_WINDOW(g_object_ref(window_->window().get_window()->gobj()));
  press->key.send_event = TRUE;
  press->key.keyval = GDK_KEY_Escape;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  ASSERT_TRUE(
      gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        GDK_KEY_Escape, &keys, &n) &&
      n > 0);
  press->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  press->key.string = g_strdup("");
  gdk_event_set_device(
      press, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(press);
  settle();
  ASSERT_EQ(hangups(), 1u);
  ASSERT_TRUE(container.read(sipControllerProvider).calls.empty()) << first.id;
  GdkEvent* out = gdk_event_new(GDK_FOCUS_CHANGE);
  out->focus_change.window = GDK_WINDOW(g_object_ref(window_->window().get_window()->gobj()));
  out->focus_change.send_event = TRUE;
  out->focus_change.in = FALSE;
  gdk_event_set_device(
      out, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(out);
  gdk_event_free(out);
  settle();
  // The operator comes back and presses Escape again for the next call.
  talking();
  window_->window().unset_focus();
  gtk_main_do_event(press);
  gdk_event_free(press);
  settle();
  EXPECT_EQ(hangups(), 2u) << "the press after the lost release acts";
}

}  // namespace
}  // namespace tavrin
