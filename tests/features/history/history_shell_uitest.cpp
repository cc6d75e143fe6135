// The address book and the history where the operator sees them: the real
// navigation shell on the fake engine and real SQLite files. A contact added
// through its form goes to the dialer and is called, and the call shows in
// the history, where it is called back; the clearing dialog and its toasts;
// marking everything read clears the section's badge; a long history opens
// with one page of rows; pictures of both sections, their forms and their
// questions at the operator's three window sizes.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/autoanswer/data/voice_messages_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "src/features/dialer/presentation/dial_number.h"
#include "src/features/dialer/widgets/dialer_screen.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/history/widgets/history_screen.h"
#include "src/features/lines/presentation/show_details_notifier.h"
#include "src/features/outgoing/presentation/call_actions.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/features/contacts/agenda_rows.h"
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
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"
#include "velkira/src/ui/widgets/velkira_toast_view.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Each test opens the shell itself, so it can prepare lines, calls and contacts before the first
// widget exists. The helpers run the main loop until what they look for turns up, since providers,
// storage and widgets update over several turns of it.
class ContactsAndHistoryInTheShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
  }
  // The shell goes before the window that shows it, and both before the container the shell was
  // built on. The last settleApp runs what the teardown itself queued while the storage
  // environment still exists.
  void TearDown() override {
    shell.reset();
    window.reset();
    container.dispose();
    settleApp();
  }

  // The account is imported and awaited first, then the fake engine reports it registered. A
  // failed assertion leaves only this helper, not the calling test.
  void addLine(const std::string& id, const std::string& label) {
    auto importing =
        container.notifier(accountsProvider).import({lineModel(id, {.label = label})}, {}, false);
    ASSERT_TRUE(awaitTask(importing).isSuccess());
    engine->setRegistration(id, RegistrationState::registered());
    settleApp();
  }
  // Builds a new window and shell on the same container, so contacts, calls and the dialer's
  // number carry over from one opening to the next. To open again, reset the shell and then the
  // window first: the assignment below would destroy the old window while its shell was still
  // alive.
  void open(int width = 1280, int height = 720) {
    window = std::make_unique<UiWindow>(width, height);
    shell = std::make_unique<MainNavigationShell>(container);
    window->show(*shell);
    settle();
  }
  void settle() {
    settleApp();
    window->settle();
  }
  // Throws when the wait runs out instead of asserting, because gtest's fatal assertions work only
  // in functions returning void; gtest reports the exception as a failure. The reference lasts as
  // long as the widget does, so look the name up again after a rebuild.
  Gtk::Widget& named(const std::string& name) {
    Gtk::Widget* w = nullptr;
    runUntil(
        [&] {
          settle();
          return (w = findByName(window->window(), name)) != nullptr;
        },
        3000);
    if (!w) throw std::runtime_error("nothing shown is named " + name);
    return *w;
  }
  // Returns as soon as the label appears, but spends the whole wait before answering false. To
  // check that a text is absent, call findLabel directly after settling, as the contact test does.
  bool shows(const std::string& text) {
    return runUntil(
        [&] {
          settle();
          return findLabel(window->window(), text) != nullptr;
        },
        3000);
  }
  // The text field with that name (its caption label carries the same text).
  Gtk::Entry& field(const std::string& name) {
    for (Gtk::Entry* entry : findAll<Gtk::Entry>(window->window(), true)) {
      if (accessibleName(*entry) == name) return *entry;
    }
    throw std::runtime_error("no field named " + name);
  }
  bool toastSays(const std::string& text) {
    return runUntil(
        [&] {
          settle();
          for (VelkiraToastView* toast : findAll<VelkiraToastView>(window->window())) {
            if (toast->message() == text) return true;
          }
          return false;
        },
        3000);
  }
  HistoryScreen* historyScreen() { return findFirst<HistoryScreen>(window->window(), true); }
  ContactsScreen* agenda() { return findFirst<ContactsScreen>(window->window(), true); }
  // The Agenda lists a row of that name.
  bool listed(const std::string& name) {
    return runUntil(
        [&] {
          settle();
          return agenda() && agendaRow(*agenda(), name).has_value();
        },
        3000);
  }
  // A finished call in the history, started minutesAgo before now.
  void record(int i, CallOutcome outcome, std::string user, std::optional<std::string> lineId,
              std::optional<AutoHandled> how = std::nullopt, int talk = 0,
              CallDirection direction = CallDirection::incoming) {
    // Starts lie 47 minutes apart: i = 2 began 94 minutes ago. The widening to 64 bits comes first
    // because 47 * 60'000'000 is already 2,820,000,000 microseconds, more than a 32-bit int holds.
    const auto start = VelkiraDateTime::fromMicrosecondsSinceEpoch(
        VelkiraDateTime::now().microsecondsSinceEpoch() - std::int64_t(i) * 47 * 60'000'000);
    std::optional<std::string> name;
    // Records 0, 3, 6 and so on carry a name; tests that look for a number on screen pick an i
    // that is not a multiple of 3.
    if (i % 3 == 0) name = "Cliente " + std::to_string(i);
    // The call id is "call-" plus i, which leaveMessage and startOf use to refer to the entry, so
    // a test must not reuse an i. Waiting for the add keeps entries in the order of the calls to
    // record.
    awaitTask(container.notifier(callHistoryProvider)
                  .add(CallLogEntry(
                      CallLogEntry::makeId("call-" + std::to_string(i), start), std::move(lineId),
                      direction, outcome, "sip:" + user + "@pbx", user, name, start, talk,
                      outcome == CallOutcome::failed ? std::optional<std::string>("486 Ocupado")
                                                     : std::nullopt,
                      how, start, start)));
  }

  // The 14 s message the caller of callId left on lineId.
  void leaveMessage(const std::string& callId, const std::string& lineId,
                    const std::string& caller) {
    // The message takes the id of the call it belongs to. Its line and caller should be those
    // given to record for that call, as both uses of this helper do.
    VoiceMessage message;
    message.id = callId;
    message.accountId = lineId;
    message.remoteUser = caller;
    message.duration = std::chrono::seconds(14);
    message.path = "/tmp/none.wav";
    awaitTask(container.notifier(voiceMessagesProvider).add(message));
  }

  // record reads the clock itself, so a test that needs a call's start looks it up here. An
  // unknown id gives a default-constructed time rather than a failure.
  VelkiraDateTime startOf(const std::string& callId) {
    for (const CallLogEntry& e : container.read(callHistoryProvider)) {
      if (e.callId() == callId) return e.startedAt();
    }
    return {};
  }

  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  platform::state::Container container;
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<MainNavigationShell> shell;
};

TEST_F(ContactsAndHistoryInTheShell, AContactAddedAndCalledShowsInTheHistoryAndIsCalledBack) {
  addLine("l1", "Recepción");
  open();
  shell->goTo(AppSection::contacts);
  ASSERT_TRUE(shows("La agenda está vacía"));

  click(named("Agregar"));
  ASSERT_TRUE(shows("Nuevo contacto"));
  // Saving with both fields empty leaves the form open with its message, so the same form is
  // filled in below.
  click(named("Guardar"));
  EXPECT_TRUE(shows("Obligatorio")) << "an empty name and number are refused";
  EXPECT_TRUE(container.read(contactsProvider).empty());
  typeText(field("Nombre"), "Ana Pérez");
  typeText(field("Número"), "205");
  click(named("Guardar"));
  ASSERT_TRUE(runUntil(
      [&] {
        settle();
        return container.read(contactsProvider).size() == 1;
      },
      3000));
  EXPECT_EQ(container.read(contactsProvider)[0].name, "Ana Pérez");
  ASSERT_TRUE(listed("Ana Pérez")) << "the form closed and the row is listed";
  EXPECT_FALSE(findLabel(window->window(), "Nuevo contacto"));

  ASSERT_TRUE(clickAgenda(*agenda(), "Ana Pérez", AgendaCell::toDialer));
  settle();
  EXPECT_EQ(container.read(dialNumberProvider), "205");
  EXPECT_EQ(shell->currentSection(), AppSection::dialer);

  // The dialer's call button: the dialer's number on the dialer's line.
  engine->clearCommands();
  ASSERT_TRUE(
      awaitTask(placeCall(std::make_shared<int>(0), container, container.read(dialNumberProvider),
                          container.read(dialLineIdProvider))));
  ASSERT_FALSE(engine->commands().empty());
  EXPECT_EQ(engine->commands().front().text(), "call(205, l1)");
  const std::string callId = engine->activeCalls().at(0).id;
  // Connected and then ended by the engine: the history entry comes from the call ending, not from
  // the test adding one.
  engine->connect(callId);
  engine->endCall(callId);
  settle();
  ASSERT_EQ(container.read(callHistoryProvider).size(), 1u);

  shell->goTo(AppSection::history);
  ASSERT_TRUE(shows("205"));
  HistoryScreen* history = historyScreen();
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->state().rows.size(), 1u);
  EXPECT_EQ(history->state().rows[0].icon, HistoryIcon::made);

  // Without this the first call's command would still be at the front, and the wait below would
  // end before the click had done anything.
  engine->clearCommands();
  // The row's call button names the line it calls with.
  click(named("Llamar con Recepción"));
  ASSERT_TRUE(runUntil(
      [&] {
        settle();
        return !engine->commands().empty();
      },
      3000));
  // The row calls back with the address "sip:205", whereas the dialer sent the number as typed,
  // "205".
  EXPECT_EQ(engine->commands().front().text(), "call(sip:205, l1)");
}

TEST_F(ContactsAndHistoryInTheShell, ClearingAsksWithTheCountsAndSaysSoInToasts) {
  open();
  shell->goTo(AppSection::history);
  ASSERT_TRUE(shows("Todavía no hay llamadas"));
  ASSERT_NE(historyScreen(), nullptr);
  // Detached rather than awaited, so that the test can go on to run the loop and watch for the
  // toast.
  platform::detach(confirmClearHistory(*historyScreen(), container));
  EXPECT_TRUE(toastSays("El historial ya está vacío"));

  record(1, CallOutcome::missed, "201", std::nullopt);
  record(2, CallOutcome::answered, "202", std::nullopt, std::nullopt, 40);
  ASSERT_TRUE(shows("201"));
  click(named("Borrar todo el historial"));
  ASSERT_TRUE(
      shows("Se borran las 2 llamadas del historial, de todas las líneas. No se puede "
            "deshacer."));
  click(named("No"));
  settle();
  EXPECT_EQ(container.read(callHistoryProvider).size(), 2u) << "no keeps everything";

  click(named("Borrar todo el historial"));
  click(named("Sí, borrar"));
  EXPECT_TRUE(toastSays("Historial borrado"));
  EXPECT_TRUE(container.read(callHistoryProvider).empty());
  EXPECT_TRUE(shows("Todavía no hay llamadas"));
}

TEST_F(ContactsAndHistoryInTheShell, MarkingAllReadClearsTheBadgeAndTheButtonThenDisables) {
  open();
  record(1, CallOutcome::missed, "201", std::nullopt);
  record(2, CallOutcome::missed, "202", std::nullopt);
  record(3, CallOutcome::answered, "203", std::nullopt, std::nullopt, 12);
  shell->goTo(AppSection::history);
  ASSERT_TRUE(shows("202"));
  EXPECT_EQ(container.read(callsIndicatorProvider), 2);
  // The reference is kept through both changes, so the screen has to update this button in place
  // rather than replace it.
  Gtk::Widget& markAll = named("Marcar todas como leídas");
  EXPECT_TRUE(markAll.is_sensitive());
  // One row read on its own first.
  click(named("Marcar como leída"));
  // Which of the two rows was clicked does not matter: one read call takes the badge from 2 to 1
  // and leaves one for the button to clear.
  ASSERT_TRUE(runUntil(
      [&] {
        settle();
        return container.read(callsIndicatorProvider) == 1;
      },
      3000));
  click(markAll);
  ASSERT_TRUE(runUntil(
      [&] {
        settle();
        return container.read(callsIndicatorProvider) == 0;
      },
      3000));
  EXPECT_FALSE(markAll.is_sensitive());
  // A direct lookup, because named() would wait and then throw for a name that should be gone.
  EXPECT_EQ(findByName(window->window(), "Marcar como leída"), nullptr);
}

TEST_F(ContactsAndHistoryInTheShell, ALongHistoryOpensWithOnePageOfRows) {
  for (int i = 1; i <= 120; ++i) record(i, CallOutcome::answered, std::to_string(1000 + i), {});
  open();
  shell->goTo(AppSection::history);
  // 1119 is the last recorded number shown as such, as record 120 is named "Cliente 120". It also
  // has one of the earliest start times, so finding it within the first page shows that rows
  // follow the order of recording.
  const bool shown = shows("1119");
  ASSERT_TRUE(shown);
  HistoryScreen* history = historyScreen();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->state().rows.size(), 120u);
  EXPECT_EQ(history->builtRows(), HistoryScreen::kPage);
  history->showMore();
  // Two full pages have to fit in the 120 records, so kPage must stay at 60 or below for this
  // check.
  EXPECT_EQ(history->builtRows(), 2 * HistoryScreen::kPage);
}

// The sheets and questions the two sections (and the dialer's "add to the
// address book") open, at the operator's three window sizes: each opened as
// the operator opens it, showing a control only it has, drawn and checked
// (writePng), then closed.
TEST_F(ContactsAndHistoryInTheShell, EverySheetAndQuestionAtTheOperatorsSizes) {
  addLine("l1", "Recepción");
  awaitTask(container.notifier(contactsProvider)
                .save(Contact("ct-1", "Ana Pérez", "205", std::optional<std::string>("l1"))));
  // One call, with the message its caller left: deleting it asks.
  record(1, CallOutcome::missed, "201", "l1");
  leaveMessage("call-1", "l1", "201");
  settleApp();

  // Goes to the section, then clicks each name in turn.
  const auto taps = [this](AppSection section, std::vector<std::string> names) {
    // Copies section and names, since the closure runs long after this call to taps has returned
    // and its parameters are gone.
    return [this, section, names] {
      shell->goTo(section);
      settle();
      for (const std::string& name : names) {
        // In the contacts section a name may be a row or a button. listed() is asked first and,
        // for a button such as "Agregar", uses up its whole wait before the name is looked up
        // below.
        if (section == AppSection::contacts && listed(name)) {
          ASSERT_TRUE(clickAgenda(*agenda(), name));
          settle();
          continue;
        }
        Gtk::Widget& w = named(name);
        // A row is opened as from the keyboard: a second synthetic click on
        // the same spot within the double-click time reads as a double click,
        // which a list row does not take as a tap.
        if (auto* row = dynamic_cast<Gtk::ListBoxRow*>(&w)) {
          row->activate();
        } else {
          scrollIntoView(w);
          click(w);
        }
        settle();
      }
    };
  };
  const struct {
    const char* picture;
    std::function<void()> open;
    const char* control;  // shown by this sheet alone
  } sheets[] = {
      {"contact-new", taps(AppSection::contacts, {"Agregar"}), "Nota (opcional)"},
      {"contact-edit", taps(AppSection::contacts, {"Ana Pérez"}), "Borrar contacto"},
      {"contact-delete-question", taps(AppSection::contacts, {"Ana Pérez", "Borrar contacto"}),
       "Sí, borrar"},
      {"history-add-contact", taps(AppSection::history, {"Agregar a la agenda"}),
       "Nota (opcional)"},
      {"history-delete-question", taps(AppSection::history, {"Borrar del historial"}),
       "Sí, borrar"},
      {"history-clear-question", taps(AppSection::history, {"Borrar todo el historial"}),
       "Sí, borrar"},
      {"dialer-add-contact",
       [this] {
         shell->goTo(AppSection::dialer);
         settle();
         auto* dialer = findFirst<DialerScreen>(*shell, true);
         ASSERT_NE(dialer, nullptr);
         typeText(dialer->numberField(), "4321");
         settle();
         click(named("Agregar 4321 a la agenda"));
         settle();
       },
       "Nota (opcional)"},
  };
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    open(w, h);
    for (const auto& sheet : sheets) {
      SCOPED_TRACE(std::string(sheet.picture) + " at " + size);
      sheet.open();
      EXPECT_NE(findByName(window->window(), sheet.control), nullptr) << sheet.control;
      writePng(window->window(), std::string(sheet.picture) + "-" + size);
      // Closed as the operator leaves it: the question dismissed, the form
      // popped (a side sheet closed), the dialer's number cleared.
      while (auto* layer = findFirst<VelkiraModalLayer>(window->window(), true)) {
        ASSERT_TRUE(VelkiraModal::dismissFrom(layer->surface()));
        settle();
      }
      // Forms go after the questions, since "contact-delete-question" is a question standing over
      // an open form.
      for (auto* form : findAll<ContactEditScreen>(window->window(), true)) VelkiraNav::pop(*form);
      settle();
      EXPECT_EQ(findFirst<ContactEditScreen>(window->window(), true), nullptr) << "still open";
      // The number lives in the container, not in the shell, so it would still be there when the
      // next size types 4321.
      container.notifier(dialNumberProvider).set("");
      settle();
    }
    shell.reset();
    window.reset();
  }
  EXPECT_EQ(container.read(contactsProvider).size(), 1u) << "nothing was deleted";
  EXPECT_EQ(container.read(callHistoryProvider).size(), 1u);
}

TEST_F(ContactsAndHistoryInTheShell, Pictures) {
  addLine("l1", "Recepción");
  addLine("l2", "Ventas");
  const char* people[] = {"Ana Pérez",   "Bruno Díaz",  "Carla Gómez",   "Diego Ruiz",
                          "Elena Sosa",  "Facundo Paz", "Gabriela Luna", "Hernán Vega",
                          "Inés Castro", "Julián Ortiz"};
  // Numbers run from 201 to 210 and the line cycles: contact 0 has l1, contact 1 has l2, contact 2
  // has none.
  for (int i = 0; i < 10; ++i) {
    awaitTask(container.notifier(contactsProvider)
                  .save(Contact("ct-" + std::to_string(i), people[i], std::to_string(201 + i),
                                i % 3 == 0 ? std::optional<std::string>("l1")
                                           : (i % 3 == 1 ? std::optional<std::string>("l2")
                                                         : std::nullopt))));
  }
  const CallOutcome outcomes[] = {CallOutcome::missed, CallOutcome::answered, CallOutcome::rejected,
                                  CallOutcome::failed, CallOutcome::answered};
  for (int i = 29; i >= 0; --i) {  // oldest first, as calls end
    std::optional<AutoHandled> how;
    // For i below 30 this picks 4, 15 and 26, and the next line picks 6 and 19, so no call gets
    // both.
    if (i % 11 == 4) how = AutoHandled::answeringMachine;
    if (i % 13 == 6) how = AutoHandled::doNotDisturb;
    // Callers run from 201 to 212, so 211 and 212 have no contact. Call 4, used below, comes out
    // as an answered incoming call from 205 on l2, taken by the answering machine.
    record(i, outcomes[i % 5], std::to_string(201 + i % 12), i % 2 ? "l1" : "l2", how, 37 * i + 5,
           i % 4 == 1 ? CallDirection::outgoing : CallDirection::incoming);
  }
  leaveMessage("call-4", "l2", "205");
  // Toggled once, outside the loop: the setting is in the container and a second toggle would undo
  // the first.
  container.notifier(showHistoryDetailsProvider).toggle();

  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    open(w, h);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    shell->goTo(AppSection::contacts);
    ASSERT_TRUE(listed("Ana Pérez"));
    runFor(300);
    writePng(window->window(), "contacts-" + size);
    shell->goTo(AppSection::history);
    // The row of call 4 joins its outcome, time, line label and message into one label. It reads
    // as missed although its outcome is answered, because the answering machine took it.
    ASSERT_TRUE(shows("Perdida: atendió el contestador · " +
                      HistoryScreenModel::timeText(startOf("call-4"), VelkiraDateTime::now()) +
                      " · Ventas · mensaje de 00:14 (nuevo)"));
    runFor(300);
    writePng(window->window(), "history-" + size);
    shell.reset();
    window.reset();
  }
}

}  // namespace
}  // namespace tavrin
