// The call desk where the operator sees it: the real navigation shell on a
// fake engine, two registered lines. A ringing call is answered, muted, held
// and hung up from its card; a number is dialled and called on a picked line;
// the panel and the dialogs over a call at the operator's three window sizes.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "platform/async/main_context.h"
#include "platform/async/manual_clock.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/autoanswer/presentation/auto_answer_service.h"
#include "src/features/call/presentation/calls_panel_state.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/calls_panel/widgets/calls_bar.h"
#include "src/features/calls_panel/widgets/calls_panel.h"
#include "src/features/dialer/presentation/dialer_view.h"
#include "src/features/dialer/widgets/dialer_screen.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "src/features/outgoing/widgets/desk_icons.h"
#include "src/features/outgoing/widgets/line_picker_content.h"
#include "src/features/shell/presentation/shell_model.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tavrin_sip/src/sip_exception.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/log_watch.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_layout_check.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"
#include "velkira/src/ui/workspace/velkira_overflow_container.h"

namespace tavrin {
namespace {

using namespace testing_support;

// Each test gets its own container, fake engine and key store, with lines "a" (Alfa) and "b"
// (Beta) registered. Tests act on widgets by accessible name, then read the effect in two places:
// the commands the fake engine recorded and the text on screen. Nothing is drawn until showShell
// runs, so a test picks its window size first.
class CallDeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    container = std::make_unique<platform::state::Container>();
    engine = std::make_shared<FakeSipEngine>();
    // The fakes go into the container before anything is read from it, so the import and the
    // controller below already work on them.
    useEngine(*container, engine);
    useKeyringOnly(*container, keyring);
    auto imported =
        container->notifier(accountsProvider)
            .import({lineModel("a", {.label = "Alfa"}), lineModel("b", {.label = "Beta"})}, {},
                    false);
    // The import is a task: the lines must be stored before the controller is read and their
    // registrations are reported.
    ASSERT_TRUE(awaitTask(imported).isSuccess());
    settleApp();
    // The controller is read for its effect, not its value: it has to exist before the engine
    // reports the two registrations below.
    container->read(sipControllerProvider);
    for (const char* id : {"a", "b"}) engine->setRegistration(id, RegistrationState::registered());
    settleApp();
  }
  void TearDown() override {
    // The shell refers to the container and sits in the window, so it goes first, then the window,
    // then the container. The null check matters when SetUp stops at its first assertion, since
    // TearDown still runs then. The last drain runs what disposing has queued.
    shell.reset();
    window.reset();
    settleApp();
    if (container) container->dispose();
    platform::drainMicrotasks();
  }

  // A test that shows several sizes must reset the shell and then the window before calling this
  // again. Otherwise the assignment to window would destroy the old window while the old shell is
  // still inside it.
  void showShell(int w, int h) {
    window = std::make_unique<UiWindow>(w, h);
    shell = std::make_unique<MainNavigationShell>(*container);
    window->show(*shell);
    settle();
  }
  // Two rounds, because pending application work can change widgets and laying those out can queue
  // more work. It needs a window, so before showShell tests call settleApp alone.
  void settle() {
    settleApp();
    window->settle();
    settleApp();
    window->settle();
  }
  Gtk::Widget& root() { return window->window(); }
  // In the calls panel, else in the open dialog, else anywhere.
  Gtk::Widget* named(const std::string& name) {
    // The order decides which widget wins when a name appears twice. An open line picker comes
    // first, then the calls panel, then the dialer, and the whole window last. So "Teclado" is the
    // card's keypad button when a card shows one, and the navigation's entry otherwise.
    if (auto* picker = findFirst<LinePickerContent>(root(), true)) {
      if (auto* w = findByName(*picker, name)) return w;
    }
    if (Gtk::Widget* panel = shell ? shell->callsPanel() : nullptr) {
      if (auto* w = findByName(*panel, name)) return w;
    }
    if (auto* dialer = findFirst<DialerScreen>(root(), true)) {
      if (auto* w = findByName(*dialer, name)) return w;
    }
    return findByName(root(), name);
  }
  // Returns false when no widget has the name, so callers wrap it in ASSERT_TRUE. The widget is
  // looked up afresh on every call, because the click and the settling after it may replace cards.
  bool clickNamed(const std::string& name) {
    Gtk::Widget* w = named(name);
    if (!w) return false;
    click(*w);
    settle();
    return true;
  }
  bool shownText(const std::string& text) { return findLabel(root(), text) != nullptr; }
  void pictures(int w, int h);

  // Time for the timers under test moves by advance(), in milliseconds, so talk times and key
  // flashes can be checked exactly without waiting for them.
  platform::ManualClock clock;
  StorageTestEnv env;
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<FakeSipEngine> engine;
  // The widgets are declared after the container they refer to, so member destruction, which runs
  // backwards, keeps the same order as TearDown.
  std::unique_ptr<platform::state::Container> container;
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<MainNavigationShell> shell;
};

// One call taken through its whole life by its card's buttons. Each step clicks, waits until the
// panel shows the new state, and then checks what the engine was told.
TEST_F(CallDeskTest, ARingingCallIsAnsweredMutedHeldAndHungUpFromItsCard) {
  showShell(1280, 720);
  EXPECT_EQ(named("Atender"), nullptr);
  const SipCall ringing = engine->incomingCall("a", "sip:301@pbx", std::string("Ana"));
  settle();
  ASSERT_NE(shell->callsPanel(), nullptr) << "a wide window shows the panel as a column";
  EXPECT_TRUE(shownText("SONANDO (1)"));
  EXPECT_TRUE(shownText("Ana · a Alfa"));
  ASSERT_NE(named("Rechazar"), nullptr);
  // Emptying the record here makes the count below speak of this click alone.
  engine->clearCommands();
  ASSERT_TRUE(clickNamed("Atender"));
  EXPECT_EQ(engine->commandsOf("answer").size(), 1u)
      << testing::PrintToString(engine->commandTexts());
  // The answer reaches the panel through the engine's state and the controller, not from the click
  // itself, so the test polls until the call has moved from "SONANDO" to "ENTRANTES".
  ASSERT_TRUE(runUntil([&] {
    settle();
    return shownText("ENTRANTES (1)");
  }));
  EXPECT_EQ(named("Atender"), nullptr) << "the incoming card went";

  // The talk time ticks on the card's one-second timer.
  clock.advance(5000);
  settle();
  EXPECT_TRUE(shownText("Alfa · 00:05")) << "the timer reads five seconds";

  engine->clearCommands();
  ASSERT_TRUE(clickNamed("Silenciar"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return named("Activar mic.") != nullptr;
  }));
  // The button sends the wanted state, true, and not a bare toggle; its name turns into "Activar
  // mic." for the way back.
  EXPECT_EQ(engine->commandsOf("setMute"),
            (std::vector<std::string>{"setMute(" + ringing.id + ", true)"}));

  ASSERT_TRUE(clickNamed("Espera"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return shownText("EN ESPERA (1)");
  }));
  // The record was last emptied before the mute, so it still holds setMute; commandsOf filters by
  // command name and the count stays one.
  EXPECT_EQ(engine->commandsOf("setHold").size(), 1u);
  ASSERT_NE(named("Retomar"), nullptr);

  ASSERT_TRUE(clickNamed("Colgar"));
  // After the last call the panel may show its empty text, be gone, or be hidden, and all three
  // count. The null test stands before isShown because that one dereferences the panel.
  ASSERT_TRUE(runUntil([&] {
    settle();
    return shownText("No hay llamadas") || shell->callsPanel() == nullptr ||
           !isShown(*shell->callsPanel());
  }));
  EXPECT_EQ(engine->commandsOf("hangup").size(), 1u);
}

// The fake leaves a placed call ringing until a test connects it, so this state lasts as long as
// the checks need. Hold, keypad and transfer wait for an answer; mute, speaker and hanging up do
// not.
TEST_F(CallDeskTest, AnOutgoingCallStillRingingKeepsHoldKeypadAndTransferDisabled) {
  showShell(1280, 720);
  auto placed = container->notifier(sipControllerProvider).call("202", "b");
  ASSERT_TRUE(awaitTask(placed).isSuccess());
  settle();
  ASSERT_TRUE(shownText("SALIENTES (1)"));
  for (const char* name : {"Espera", "Teclado", "Transferir"}) {
    Gtk::Widget* w = named(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_FALSE(w->is_sensitive()) << name;
  }
  for (const char* name : {"Silenciar", "Parlante", "Colgar"}) {
    Gtk::Widget* w = named(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(w->is_sensitive()) << name;
  }
}

// While a call rings out, its disabled controls look disabled (their icons
// fade into the card) and the ones that work stand out, at both sizes.
TEST_F(CallDeskTest, TheDisabledControlsOfACallRingingOutLookDisabled) {
  // The call is placed in the first pass alone. It lives in the engine and the container, which
  // outlast the shell and window reset at the end of a pass, so the 1920 window opens with the
  // same call still ringing out.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    showShell(w, h);
    if (w == 1280) {
      auto placed = container->notifier(sipControllerProvider).call("202", "b");
      ASSERT_TRUE(awaitTask(placed).isSuccess());
      settle();
    }
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (const char* name : {"Espera", "Teclado", "Transferir"}) {
      Gtk::Widget* control = named(name);
      ASSERT_NE(control, nullptr) << name;
      ASSERT_FALSE(control->is_sensitive()) << name;
      // A disabled control may reach a contrast of 2.5 at most, and a working one must reach 3.0
      // for the icon and 4.5 for the name. The gap between the limits keeps one drawing from
      // passing as both.
      EXPECT_LE(strongestContrast(*control, 8), 2.5) << name << " looks enabled at " << size;
      // Its name under it fades too.
      Gtk::Label* label = findLabel(*control->get_parent(), name);
      ASSERT_NE(label, nullptr) << name;
      EXPECT_LE(strongestContrast(*label, 0), 2.5) << "the name " << name << " at " << size;
    }
    Gtk::Label* muteLabel = findLabel(*named("Silenciar")->get_parent(), "Silenciar");
    ASSERT_NE(muteLabel, nullptr);
    EXPECT_GE(strongestContrast(*muteLabel, 0), 4.5) << "the name Silenciar at " << size;
    Gtk::Widget* mute = named("Silenciar");
    ASSERT_NE(mute, nullptr);
    EXPECT_GE(strongestContrast(*mute, 8), 3.0) << "Silenciar at " << size;
    writePng(root(), "desk-ringing-out-controls-" + size);
    shell.reset();
    window.reset();
    settleApp();
  }
}

// Typed keys and clicked keys must end in the same two places: one sendDtmf command for each
// digit, and the digits shown on the card.
TEST_F(CallDeskTest, TheKeypadSendsDigitsAsDtmfAndIgnoresPlus) {
  showShell(1280, 720);
  const SipCall call = engine->incomingCall("a", "sip:301@pbx");
  settle();
  ASSERT_TRUE(clickNamed("Atender"));
  // "Teclado" is disabled until the call is connected, and a click made before that would open
  // nothing. Waiting for the button to exist is therefore not enough.
  ASSERT_TRUE(runUntil([&] {
    settle();
    return named("Teclado") && named("Teclado")->is_sensitive();
  }));
  ASSERT_TRUE(clickNamed("Teclado"));
  auto* panel = dynamic_cast<CallsPanel*>(shell->callsPanel());
  ASSERT_NE(panel, nullptr);
  Gtk::Widget* pad = findByName(*panel, "DTMF");
  ASSERT_NE(pad, nullptr);
  // The keypad takes typed keys through the focus, so it has to hold it before the first key
  // press.
  pad->grab_focus();
  engine->clearCommands();
  pressKey(*pad, GDK_KEY_numbersign);
  pressKey(*pad, GDK_KEY_plus);
  Gtk::Widget* five = findByName(*panel, "5");
  ASSERT_NE(five, nullptr);
  click(*five);
  settle();
  EXPECT_EQ(
      engine->commandsOf("sendDtmf"),
      (std::vector<std::string>{"sendDtmf(" + call.id + ", #)", "sendDtmf(" + call.id + ", 5)"}));
  // Three keys went in, "#", "+" and "5". The plus is no DTMF digit, so it is neither sent nor
  // shown, and "#5" remains.
  EXPECT_EQ(panel->cardOf(call.id)->digits(), "#5");
}

// The library refuses a sequence while the previous one is still going out:
// the key typed meanwhile is not lost, it follows in order. A key the engine
// really refuses is told once, at once, with one line in the log.
TEST_F(CallDeskTest, AKeyTheEngineRefusesWhileDigitsGoOutIsSentAfterThem) {
  showShell(1280, 720);
  const SipCall call = engine->incomingCall("a", "sip:301@pbx");
  settle();
  ASSERT_TRUE(clickNamed("Atender"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return named("Teclado") && named("Teclado")->is_sensitive();
  }));
  ASSERT_TRUE(clickNamed("Teclado"));
  auto* panel = dynamic_cast<CallsPanel*>(shell->callsPanel());
  ASSERT_NE(panel, nullptr);
  const std::string busyText = "No se pudo mandar el DTMF (¿hay otro envío en curso?)";
  engine->clearCommands();
  // The exception's type makes the difference: a SipBusyException means try again later, while the
  // plain message given to failNext further down is a final refusal.
  engine->failNext("sendDtmf", std::make_exception_ptr(SipBusyException(busyText)));
  click(*findByName(*panel, "1"));
  settle();
  click(*findByName(*panel, "#"));
  settle();
  // One command so far, the refused "1". The "#" has been clicked too, but it waits behind the
  // "1", since sending it now would swap the digits.
  EXPECT_EQ(engine->commandsOf("sendDtmf"),
            (std::vector<std::string>{"sendDtmf(" + call.id + ", 1)"}));
  // After 100 ms the waiting digits go out: the "1" a second time, then the "#". The record reads
  // 1, 1, #, because the refused attempt is recorded as well.
  clock.advance(100);
  settle();
  EXPECT_EQ(
      engine->commandsOf("sendDtmf"),
      (std::vector<std::string>{"sendDtmf(" + call.id + ", 1)", "sendDtmf(" + call.id + ", 1)",
                                "sendDtmf(" + call.id + ", #)"}));
  // The card shows what the operator typed, so the repeated attempt does not add a second "1".
  EXPECT_EQ(panel->cardOf(call.id)->digits(), "1#");
  EXPECT_EQ(findLabel(root(), busyText), nullptr) << "nothing failed for the operator";

  // A refusal.
  engine->clearCommands();
  // The log is watched from here on, so the lines compared below belong to the refusal and not to
  // the busy digit before it.
  LogWatch log;
  engine->failNext("sendDtmf", "No se pudo mandar el DTMF");
  click(*findByName(*panel, "5"));
  settle();
  int told = 0;
  // All the shown labels are searched for the text as a part of theirs, wherever the message
  // appears. The count catches a message told twice, which a simple search would miss.
  for (auto* label : findAll<Gtk::Label>(root(), true)) {
    if (label->get_text().find("No se pudo mandar el DTMF") != Glib::ustring::npos) ++told;
  }
  EXPECT_EQ(told, 1) << "told once, at once";
  // Five seconds is far beyond the 100 ms that released the busy digit. The record still holds one
  // command, so a refused digit is dropped and not tried again.
  clock.advance(5000);
  settle();
  EXPECT_EQ(engine->commandsOf("sendDtmf"),
            (std::vector<std::string>{"sendDtmf(" + call.id + ", 5)"}));
  EXPECT_EQ(log.lines("Error"),
            (std::vector<std::string>{"SipException: No se pudo mandar el DTMF"}));
  // The next key goes out as usual.
  click(*findByName(*panel, "6"));
  settle();
  // A refusal must not block the queue: the "6" goes out at once and is the last command, after
  // the refused "5".
  EXPECT_EQ(engine->commandsOf("sendDtmf").back(), "sendDtmf(" + call.id + ", 6)");
}

TEST_F(CallDeskTest, TransferTakesATargetAndShowsARefusalInAToast) {
  showShell(1280, 720);
  const SipCall call = engine->incomingCall("a", "sip:301@pbx");
  settle();
  ASSERT_TRUE(clickNamed("Atender"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return named("Transferir") && named("Transferir")->is_sensitive();
  }));
  // Opens the dialog from the card and waits for its entry as well as for the layer, since the
  // layer alone gives nothing to type into. Gives null when the card has no "Transferir" button.
  auto openDialog = [&]() -> VelkiraModalLayer* {
    if (!clickNamed("Transferir")) return nullptr;
    VelkiraModalLayer* layer = nullptr;
    runUntil([&] {
      settle();
      layer = findFirst<VelkiraModalLayer>(root(), true);
      return layer && findFirst<Gtk::Entry>(*layer, true);
    });
    return layer;
  };
  // A blank target transfers nothing.
  VelkiraModalLayer* layer = openDialog();
  ASSERT_NE(layer, nullptr);
  // The card's button and the dialog's confirm button are both called "Transferir", and named()
  // would find the card's. Searching inside the layer picks the right one.
  auto buttonIn = [](Gtk::Widget& layer, const std::string& name) -> Gtk::Button* {
    for (auto* b : findAll<Gtk::Button>(layer, true)) {
      if (accessibleName(*b) == name) return b;
    }
    return nullptr;
  };
  Gtk::Widget* confirm = buttonIn(*layer, "Transferir");
  ASSERT_NE(confirm, nullptr);
  click(*confirm);
  settle();
  // The dialog has to be gone before it is opened again below, or openDialog could find the old
  // layer. The manual clock moves the timers and runFor gives the main loop real time.
  clock.advance(1000);  // the dialog's closing animation
  runFor(300);
  settle();
  EXPECT_TRUE(engine->commandsOf("blindTransfer").empty());

  // A refusal shows the engine's message.
  engine->failNext("blindTransfer", "No se pudo transferir a 300");
  layer = openDialog();
  ASSERT_NE(layer, nullptr);
  auto* entry = findFirst<Gtk::Entry>(*layer, true);
  // The letter is dropped while typing, so the engine is later asked for 300 and not for "3a00".
  typeText(*entry, "3a00");
  EXPECT_EQ(entry->get_text(), "300") << "only what can be dialled";
  ASSERT_NE(buttonIn(*layer, "Transferir"), nullptr);
  click(*buttonIn(*layer, "Transferir"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return !engine->commandsOf("blindTransfer").empty();
  }));
  EXPECT_EQ(engine->commandsOf("blindTransfer"),
            (std::vector<std::string>{"blindTransfer(" + call.id + ", 300)"}));
  // The refusal comes back after the command was recorded, so the toast needs its own wait. The
  // text is searched as a part of the label's, in the whole window.
  EXPECT_TRUE(runUntil([&] {
    settle();
    for (auto* label : findAll<Gtk::Label>(root(), true)) {
      if (label->get_text().find("No se pudo transferir a 300") != Glib::ustring::npos) return true;
    }
    return false;
  })) << "the refusal shows in a toast";
}

// The transfer target as the operator pastes it from a note, with a dash:
// the field keeps what can be dialled, says what it takes, and Enter transfers.
TEST_F(CallDeskTest, TheTransferFieldFiltersAPasteIsLabelledAndTransfersOnEnter) {
  showShell(1280, 720);
  const SipCall call = engine->incomingCall("a", "sip:301@pbx");
  settle();
  ASSERT_TRUE(clickNamed("Atender"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return named("Transferir") && named("Transferir")->is_sensitive();
  }));
  ASSERT_TRUE(clickNamed("Transferir"));
  VelkiraModalLayer* layer = nullptr;
  ASSERT_TRUE(runUntil([&] {
    settle();
    layer = findFirst<VelkiraModalLayer>(root(), true);
    return layer && findFirst<Gtk::Entry>(*layer, true);
  }));
  auto* entry = findFirst<Gtk::Entry>(*layer, true);
  EXPECT_EQ(accessibleName(*entry), "Interno o número");
  Gtk::Label* caption = findLabel(*layer, "Interno o número");
  ASSERT_NE(caption, nullptr) << "the field is labelled on screen, not only by a placeholder";
  EXPECT_TRUE(isShown(*caption));
  // The caption is tied to the entry as its mnemonic widget, which links the two for the keyboard
  // and for assistive technology, beyond standing next to each other.
  EXPECT_EQ(caption->get_mnemonic_widget(), entry);
  EXPECT_TRUE(entry->is_focus()) << "focused at once";

  int at = 0;
  // The position is passed in and out: it starts at 0 and must end at 3, since three of the four
  // characters were kept. A cursor moved by the pasted length would land at 4, past the end of
  // "201".
  entry->insert_text("20-1", 4, at);
  EXPECT_EQ(entry->get_text(), "201");
  EXPECT_EQ(at, 3) << "the cursor after what was kept";
  entry->set_text("");
  at = 0;
  // Letters, the dot and the spaces all go, wherever they stand: ten characters shrink to the same
  // "201".
  entry->insert_text("int. 2 0 1", 10, at);
  EXPECT_EQ(entry->get_text(), "201");
  settle();
  writePng(root(), "desk-transfer-1280x720");

  engine->clearCommands();
  // Enter is pressed in the entry itself and no button is clicked, so the command below proves
  // that the field confirms the dialog.
  pressKey(*entry, GDK_KEY_Return);
  ASSERT_TRUE(runUntil([&] {
    settle();
    return !engine->commandsOf("blindTransfer").empty();
  })) << "Enter confirms the dialog";
  EXPECT_EQ(engine->commandsOf("blindTransfer"),
            (std::vector<std::string>{"blindTransfer(" + call.id + ", 201)"}));
}

// While the answering machine has a call, its card says what it is doing.
TEST_F(CallDeskTest, TheActiveCardShowsTheAnsweringMachinesStatusForItsCall) {
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(w);
    showShell(w, h);
    const SipCall call = engine->incomingCall("a", "sip:301@pbx", std::string("Ana Gómez"));
    // The call is connected on the engine directly, since how it got answered does not matter
    // here. The second call stays ringing and serves as the one that must show no chip.
    engine->connect(call.id);
    settle();
    const SipCall other = engine->incomingCall("b", "sip:302@pbx");
    settle();
    auto* panel = dynamic_cast<CallsPanel*>(shell->callsPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->cardOf(call.id), nullptr);
    ASSERT_EQ(panel->cardOf(call.id)->kind(), CallItemKind::active);
    ASSERT_EQ(panel->cardOf(other.id)->kind(), CallItemKind::incoming);
    EXPECT_FALSE(isShown(panel->cardOf(call.id)->machineChip())) << "no status, no chip";

    // The statuses are set by hand in the provider, so no answering machine has to run. The entry
    // for "otra" matches no call and must not show up on a card.
    OrderedMap<std::string> statuses;
    statuses[call.id] = kStatusRecording;
    statuses["otra"] = kStatusKeptOpen;
    container->notifier(autoAnswerStatusProvider).set(statuses);
    settle();
    // The card is looked up again after settling, since the panel is free to rebuild its cards
    // when the state changes.
    CallCard* card = panel->cardOf(call.id);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(isShown(card->machineChip()));
    EXPECT_NE(findLabel(card->machineChip(), kStatusRecording), nullptr);
    auto* icon = findFirst<VelkiraIconView>(card->machineChip());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->icon().codePoint, DeskIcons::voicemail.codePoint);
    EXPECT_FALSE(isShown(panel->cardOf(other.id)->machineChip())) << "only its own call";
    clock.advance(1000);
    settle();
    writePng(root(), "desk-machine-chip-" + std::to_string(w) + "x" + std::to_string(h));

    // An empty map stands for a machine that has let go of its calls: the chip hides while the
    // call itself goes on.
    container->notifier(autoAnswerStatusProvider).set({});
    settle();
    EXPECT_FALSE(isShown(panel->cardOf(call.id)->machineChip())) << "gone with the status";
    shell.reset();
    window.reset();
    // Both calls outlive the shell, so they are ended here; otherwise the next size would start
    // with them still on the desk.
    for (const SipCall& c : {call, other}) engine->endCall(c.id);
    settleApp();
  }
}

TEST_F(CallDeskTest, TheOperatorPicksALineDialsANumberAndCalls) {
  showShell(1280, 720);
  auto* dialer = findFirst<DialerScreen>(root());
  ASSERT_NE(dialer, nullptr);
  Gtk::Entry& field = dialer->numberField();

  // Digits typed while the field is not focused are appended to it.
  Gtk::Widget* erase = named("Borrar");
  ASSERT_NE(erase, nullptr);
  // The erase button is made focusable just to take the focus away from the number field, so that
  // the "5" pressed on the window has to find its own way there.
  erase->set_can_focus(true);
  erase->grab_focus();
  pressKey(root(), GDK_KEY_5);
  settle();
  EXPECT_EQ(field.get_text(), "5");
  // The window's own focus (the ui tests share one display, so whether the
  // window is the active one is not theirs to decide).
  EXPECT_TRUE(field.is_focus());
  pressKey(root(), GDK_KEY_Escape);
  settle();
  EXPECT_EQ(field.get_text(), "");
  // The number lives in the field and in the provider, and Escape must clear both, or the old
  // number could come back from the provider.
  EXPECT_EQ(container->read(dialNumberProvider), "");
  pressKey(root(), GDK_KEY_Escape);  // empty: nothing else happens
  settle();
  EXPECT_EQ(field.get_text(), "");

  // A paste keeps only what can be dialled.
  field.set_text("");
  int at = 0;
  // Of the six characters the dash, the space and the letter are dropped.
  field.insert_text("20-1 a", 6, at);
  EXPECT_EQ(field.get_text(), "201");
  field.set_text("");

  // Two lines: the chip opens the picker, the pick becomes the dialer's line.
  ASSERT_TRUE(clickNamed("Llamar con Alfa (por defecto)"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return named("Beta") != nullptr;
  }));
  // The picker marks the default line, which is the one the chip named while nothing had been
  // picked.
  EXPECT_TRUE(shownText("POR DEFECTO"));
  ASSERT_TRUE(clickNamed("Beta"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return named("Llamar con Beta") != nullptr;
  }));
  // The pick is stored as the line's id, not its label, and the chip's new name follows from it.
  EXPECT_EQ(container->read(dialLineIdProvider), std::optional<std::string>("b"));

  for (const char* key : {"2", "0", "1"}) {
    Gtk::Widget* k = findByName(dialer->dialpad(), key);
    ASSERT_NE(k, nullptr) << key;
    click(*k);
  }
  settle();
  EXPECT_EQ(field.get_text(), "201");
  // One key is lit at a time: after 2, 0 and 1 it is the last one, and 150 ms later none is.
  EXPECT_EQ(dialer->dialpad().highlighted(), std::optional<std::string>("1")) << "the key flashes";
  clock.advance(150);
  settle();
  EXPECT_EQ(dialer->dialpad().highlighted(), std::nullopt);

  engine->clearCommands();
  ASSERT_TRUE(clickNamed("Llamar"));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return field.get_text().empty();
  })) << "the field clears once the call is placed";
  // The command carries the number typed and the id of the picked line. Without the pick the call
  // would have gone out on the default line, "a".
  EXPECT_EQ(engine->commandsOf("call"), (std::vector<std::string>{"call(201, b)"}));
  EXPECT_TRUE(shownText("SALIENTES (1)"));
  EXPECT_NE(named("Llamar con Beta · llamando"), nullptr);
}

// While a call is being placed the dialer's chip names its line in full at
// the operator's sizes: a long label goes on to a second line inside the
// dialer's column; it is never cut and never widens the column.
TEST_F(CallDeskTest, TheChipOfALineBeingDialledShowsItsWholeLabel) {
  // A third line with a long label joins Alfa and Beta, so the loop below compares a name that
  // fits easily with one that has to wrap.
  auto imported = container->notifier(accountsProvider)
                      .import({lineModel("c", {.label = "Recepción del primer piso"})}, {}, false);
  ASSERT_TRUE(awaitTask(imported).isSuccess());
  engine->setRegistration("c", RegistrationState::registered());
  settleApp();
  struct Case {
    const char* line;
    std::string chip;
  } cases[] = {
      {"a", "Llamar con Alfa (por defecto) · llamando"},
      {"c", "Llamar con Recepción del primer piso · llamando"},
  };
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    for (const Case& c : cases) {
      const std::string size = std::to_string(w) + "x" + std::to_string(h);
      SCOPED_TRACE(c.chip + " at " + size);
      // The line is chosen before the shell is built, so the dialer opens on it and the picker is
      // not needed.
      container->notifier(dialLineIdProvider).set(std::optional<std::string>(c.line));
      showShell(w, h);
      auto* dialer = findFirst<DialerScreen>(root());
      ASSERT_NE(dialer, nullptr);
      // Measured before the call is placed: the chip grows by "· llamando" afterwards, and the
      // keypad's width must be the same as before.
      const int padWidth = dialer->dialpad().get_allocated_width();
      auto placed = container->notifier(sipControllerProvider).call("201", c.line);
      ASSERT_TRUE(awaitTask(placed).isSuccess());
      settle();

      Gtk::Widget* chip = named(c.chip);
      ASSERT_NE(chip, nullptr);
      Gtk::Label* label = findLabel(*chip, c.chip);
      ASSERT_NE(label, nullptr);
      EXPECT_FALSE(label->get_layout()->is_ellipsized());
      int textWidth = 0, textHeight = 0;
      // An unellipsized layout can still be clipped by its label, so the text's real size in
      // pixels is compared with the space the label was given, in both directions.
      label->get_layout()->get_pixel_size(textWidth, textHeight);
      EXPECT_LE(textWidth, label->get_allocated_width());
      EXPECT_LE(textHeight, label->get_allocated_height());
      EXPECT_LE(chip->get_allocated_width(), padWidth + 2);
      EXPECT_EQ(dialer->dialpad().get_allocated_width(), padWidth) << "the column widened";
      writePng(root(), std::string("desk-dialer-chip-dialling-") + c.line + "-" + size);

      // The line has to be free again before the next case, and the call would otherwise still be
      // on the desk when the next shell opens.
      engine->endCall(placed.result().valueOrNull()->id);
      settle();
      shell.reset();
      window.reset();
      settleApp();
    }
  }
}

TEST_F(CallDeskTest, ADiallingLineIsDisabledInThePicker) {
  showShell(1280, 720);
  auto placed = container->notifier(sipControllerProvider).call("202", "b");
  ASSERT_TRUE(awaitTask(placed).isSuccess());
  settle();
  // The task is kept and not awaited here: it finishes when the operator picks or dismisses, and
  // the test still has to do that.
  auto picked = showLinePicker(*container, std::nullopt);
  settle();
  Gtk::Widget* beta = named("Beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_FALSE(beta->is_sensitive());
  // The tile says why it cannot be picked, next to the line's address.
  EXPECT_TRUE(shownText("u-b@pbx · llamando"));
  Gtk::Widget* alfa = named("Alfa");
  ASSERT_NE(alfa, nullptr);
  click(*alfa);
  settle();
  ASSERT_TRUE(runUntil([&] { return picked.isDone(); }));
  // The picker answers with the line's id, "a", while the tile that was clicked is named "Alfa".
  EXPECT_EQ(picked.result(), std::optional<std::string>("a"));
}

TEST_F(CallDeskTest, ThePickerReadsAccentedTitlesAsTheOperatorDoesAndTakesHalfTheWindow) {
  std::vector<SipAccountModel> more;
  const char* titles[] = {"Zeta",   "Óptica",   "nube",   "Ñandú",   "Éter",     "Ana",
                          "Útiles", "Depósito", "Cocina", "Guardia", "Portería", "Mesa"};
  int n = 0;
  // Ids run from m0 to m11 in the order of the titles array, which is not alphabetical, so the
  // picker has to do the sorting itself. With Alfa and Beta there are fourteen tiles.
  for (const char* title : titles)
    more.push_back(lineModel("m" + std::to_string(n++), {.label = title}));
  ASSERT_TRUE(awaitTask(container->notifier(accountsProvider).import(std::move(more), {}, false))
                  .isSuccess());
  settleApp();
  for (int i = 0; i < n; ++i) {
    engine->setRegistration("m" + std::to_string(i), RegistrationState::registered());
  }
  showShell(1920, 1080);
  auto picked = showLinePicker(*container, std::nullopt);
  settle();
  auto* picker = findFirst<LinePickerContent>(root(), true);
  ASSERT_NE(picker, nullptr);
  // Reads the tiles' names in the order they stand in the picker, so the same helper checks both
  // the sorting and the search results.
  const auto tiles = [&] {
    std::vector<std::string> out;
    for (Gtk::Button* b : findAll<Gtk::Button>(*picker, true)) out.push_back(accessibleName(*b));
    return out;
  };
  // Accents and case aside, as read; "ñ" after every "n…"; Alfa is the default.
  EXPECT_EQ(tiles(), (std::vector<std::string>{"Alfa", "Ana", "Beta", "Cocina", "Depósito", "Éter",
                                               "Guardia", "Mesa", "nube", "Ñandú", "Óptica",
                                               "Portería", "Útiles", "Zeta"}));
  // The list may take half the window before it scrolls.
  auto* list = findFirst<Gtk::ScrolledWindow>(*picker);
  ASSERT_NE(list, nullptr);
  // Half of 1080 is 540, and half of 720 is 360 after the resize below.
  EXPECT_EQ(picker->listMaxHeight(), 540);
  EXPECT_GT(list->get_allocated_height(), 360) << "taller than the old fixed limit";
  EXPECT_LE(list->get_allocated_height(), 540);
  writePng(root(), "line-picker-accents-1920x1080");
  // The picker stays open while the window shrinks, so the limit must be worked out again and not
  // just once at opening.
  window->resize(1280, 720);
  settle();
  EXPECT_EQ(picker->listMaxHeight(), 360);
  EXPECT_LE(list->get_allocated_height(), 360);
  writePng(root(), "line-picker-accents-1280x720");

  // Every letter folds its case in the search.
  auto* search = findFirst<Gtk::SearchEntry>(*picker);
  ASSERT_NE(search, nullptr);
  const struct {
    const char* typed;
    std::vector<std::string> found;
  } cases[] = {
      {"ÉTER", {"Éter"}},         {"ñandú", {"Ñandú"}},
      {"ÓPTI", {"Óptica"}},       {"optica", {}},  // accents still count
      {"PORTERÍA", {"Portería"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    search->set_text(c.typed);
    // The search entry tells its change after a short pause.
    runUntil([&] {
      settle();
      return tiles() == c.found;
    });
    EXPECT_EQ(tiles(), c.found);
  }
  // Dismissing without a pick must also finish the task, or whoever awaits the picker would wait
  // forever.
  VelkiraModal::dismissFrom(*picker);
  settle();
  ASSERT_TRUE(runUntil([&] { return picked.isDone(); }));
}

TEST_F(CallDeskTest, TheCallsBarCountsAndOpensTheOverlayOnNarrowWindows) {
  // At 800 pixels the panel is no column, so the bar stands in for it and the panel opens as an
  // overlay.
  showShell(800, 720);
  engine->incomingCall("a", "sip:301@pbx");
  for (const char* n : {"202", "203"}) {
    auto placed = container->notifier(sipControllerProvider).call(n, "b");
    ASSERT_TRUE(awaitTask(placed).isSuccess());
    settle();
    engine->connect(placed.result().valueOrNull()->id);
    settle();
  }
  // The panel is closed by hand so that the click on the bar is what opens it, whatever the calls
  // above did to it.
  container->notifier(callsPanelOpenProvider).set(false);
  settle();
  auto* bar = findFirst<CallsBar>(root(), true);
  ASSERT_NE(bar, nullptr);
  // Placing the second call held the first one.
  EXPECT_EQ(bar->text().get_text(), "1 sonando · 1 saliente · 1 en curso");
  click(*bar);
  settle();
  EXPECT_TRUE(container->read(callsPanelOpenProvider));
  ASSERT_TRUE(runUntil([&] {
    settle();
    return named("Minimizar") != nullptr;
  }));
  ASSERT_TRUE(clickNamed("Minimizar"));
  EXPECT_FALSE(container->read(callsPanelOpenProvider));
}

// Draws the empty dialer and then a desk with one held, one active and one ringing call. The held
// call comes first because the line controls used for it need it answered before anything else is
// placed.
void CallDeskTest::pictures(int w, int h) {
  showShell(w, h);
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  writePng(root(), "desk-dialer-" + size);
  auto& sip = container->notifier(sipControllerProvider);
  const SipCall held = engine->incomingCall("a", "sip:205@pbx");
  settle();
  awaitTask(sip.answer(held.id));
  settle();
  // toggleHold gets the call as the controller knows it now. The copy in held was taken while it
  // was still ringing.
  awaitTask(sip.toggleHold(container->read(sipControllerProvider).calls.at(held.id)));
  settle();
  auto placed = sip.call("202", "b");
  awaitTask(placed);
  settle();
  engine->connect(placed.result().valueOrNull()->id);
  settle();
  engine->incomingCall("a", "sip:301@pbx", std::string("Ana Gómez"));
  settle();
  clock.advance(3000);
  settle();
  runFor(300);
  writePng(root(), "desk-calls-" + size);
}

// The calls panel with a ringing, an active and a held call, at the
// operator's sizes: nothing cut (the held call's line and waiting time
// included), the panel's width unmoved when the active call is muted, no
// "No hay llamadas" over the calls, the card's keypad closed so "Colgar"
// shows, and the layout check clean.
TEST_F(CallDeskTest, TheCallsPanelWithRingingActiveAndHeldCallsAtTheOperatorsSizes) {
  // The long label is there to strain the held call's card, which has to fit the line's name and
  // the waiting time together.
  auto more = container->notifier(accountsProvider)
                  .import({lineModel("c", {.label = "Bench 5 recepción principal"})}, {}, false);
  ASSERT_TRUE(awaitTask(more).isSuccess());
  settleApp();
  engine->setRegistration("c", RegistrationState::registered());
  settleApp();
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(size);
    showShell(w, h);
    auto& sip = container->notifier(sipControllerProvider);
    const SipCall held = engine->incomingCall("c", "sip:205@pbx");
    settle();
    awaitTask(sip.answer(held.id));
    settle();
    awaitTask(sip.toggleHold(container->read(sipControllerProvider).calls.at(held.id)));
    settle();
    auto placed = sip.call("202", "b");
    awaitTask(placed);
    settle();
    const std::string active = placed.result().valueOrNull()->id;
    engine->connect(active);
    settle();
    engine->incomingCall("a", "sip:301@pbx", std::string("Ana Gómez"));
    settle();
    // Forty-two seconds pass so the timers show a real value. The held label is then matched up to
    // "00:", which leaves the exact seconds open.
    clock.advance(42000);
    settle();
    // A wide window shows the panel anyway; a narrow one needs this to slide it in. The wait below
    // accepts either form.
    container->notifier(callsPanelOpenProvider).set(true);
    ASSERT_TRUE(runUntil([&] {
      settle();
      return named("Minimizar") != nullptr || shell->callsPanel() != nullptr;
    }));
    auto* panel = findFirst<CallsPanel>(root(), true);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(findLabel(*panel, "No hay llamadas"), nullptr) << "the empty text over three calls";
    EXPECT_EQ(findByName(*panel, "DTMF"), nullptr) << "the card opened with its keypad expanded";
    Gtk::Widget* hangUp = findByName(*panel, "Colgar");
    ASSERT_NE(hangUp, nullptr);
    int x = 0, y = 0;
    // The button's top is turned into window coordinates and its height added, so the whole button
    // has to end above the window's lower edge.
    hangUp->translate_coordinates(root(), 0, 0, x, y);
    EXPECT_LE(y + hangUp->get_allocated_height(), h) << "\"Colgar\" off screen";
    Gtk::Label* waiting = nullptr;
    for (auto* l : findAll<Gtk::Label>(*panel, true)) {
      // rfind with position 0 matches at the start of the text alone, so the label must begin with
      // the full line name.
      if (l->get_text().rfind("Bench 5 recepción principal · 00:", 0) == 0) waiting = l;
    }
    ASSERT_NE(waiting, nullptr) << "the held call's line and waiting time, whole";
    EXPECT_FALSE(pango_layout_is_ellipsized(waiting->get_layout()->gobj()));

    {
      // Below a wide window the panel slides over the section, as its
      // placement says (the narrow window has no room for a column): what it
      // covers there is out of reach until it is minimised.
      std::optional<LayoutAllowance> overlay;
      // The allowance is created for the narrow size alone and ends with this block, so it covers
      // the picture and the layout check and nothing after them. Overlaps in wide windows are
      // still reported.
      if (w < kWideWindow) {
        overlay.emplace(LayoutFaultKind::overlap, "GtkRevealer",
                        "the calls overlay covers the section by design below a wide window");
      }
      writePng(root(), "desk-calls-panel-" + size);
      // "Activar mic." is a longer caption than "Silenciar", which is what could push the panel
      // wider.
      const int width = panel->get_allocated_width();
      ASSERT_TRUE(clickNamed("Silenciar"));
      ASSERT_TRUE(runUntil([&] {
        settle();
        return named("Activar mic.") != nullptr;
      }));
      EXPECT_EQ(panel->get_allocated_width(), width) << "muting widened the panel";
      EXPECT_TRUE(layoutIsClean(root()));
    }
    for (const auto& [id, call] : container->read(sipControllerProvider).calls) {
      awaitTask(sip.hangup(id));
    }
    settle();
    shell.reset();
    window.reset();
    settleApp();
  }
}

// What the desk opens over an active call, and the line picker, at the
// operator's three window sizes: each opened as the operator opens it,
// showing a control only it has, drawn and checked (writePng), then closed.
TEST_F(CallDeskTest, EveryDialogOfTheDeskAtTheOperatorsSizes) {
  // A control of the calls panel (column or overlay), not the navigation's
  // namesake ("Teclado").
  const auto inPanel = [this](const char* name) -> Gtk::Widget* {
    // The panel is found anew each time, as a column or an overlay, and null means there is no
    // panel or no such control.
    auto* panel = findFirst<CallsPanel>(root(), true);
    return panel ? findByName(*panel, name) : nullptr;
  };
  // An assertion that fails in here leaves the lambda and not the test; the loop goes on, and its
  // check for the dialog's own control then fails as well.
  const auto press = [this, inPanel](const char* name) {
    Gtk::Widget* w = inPanel(name);
    ASSERT_NE(w, nullptr) << name;
    click(*w);
    settle();
  };
  // Whether the panel's control of that name stands whole, its caption under
  // it too, in the panel's visible part, not scrolled past its edge.
  const auto inSight = [this](const char* caption) {
    // Finds the caption, climbs to the scrolled window around it and measures the caption's top
    // and bottom in that window's coordinates. A top below 0 or a bottom beyond its height means
    // it is scrolled out of view. Without a scrolled window the answer is false.
    auto* panel = findFirst<CallsPanel>(root(), true);
    Gtk::Widget* w = panel ? findLabel(*panel, caption) : nullptr;
    if (!w) return false;
    Gtk::Widget* scroller = w->get_parent();
    while (scroller && !dynamic_cast<Gtk::ScrolledWindow*>(scroller)) {
      scroller = scroller->get_parent();
    }
    int x = 0, top = 0, bottom = 0;
    return scroller && w->translate_coordinates(*scroller, 0, 0, x, top) &&
           w->translate_coordinates(*scroller, 0, w->get_allocated_height(), x, bottom) &&
           top >= 0 && bottom <= scroller->get_allocated_height();
  };
  // One row per dialog: how to open it from a connected call, and a control that proves it is
  // open. A new row needs a control that the bare desk does not show, or the check would pass with
  // nothing open.
  const struct {
    const char* picture;
    std::function<void()> open;
    const char* control;            // shown by this dialog alone
    const char* inSight = nullptr;  // a control of the card still in sight
  } dialogs[] = {
      {"desk-transfer", [&] { press("Transferir"); }, "Interno o número"},
      // The keypad pushes the card's controls down; "Colgar" stays in sight.
      {"desk-keypad", [&] { press("Teclado"); }, "Códigos en llamada", "Colgar"},
      {"desk-in-call-codes",
       [&] {
         // The codes are reached through the keypad, so this row opens two things: the layer is
         // dismissed in the loop and the keypad closed after it.
         press("Teclado");
         press("Códigos en llamada");
       },
       "Grabar a demanda"},
      {"desk-line-picker",
       [this] {
         // The picker's task has to live while its dialog is open, so a detached coroutine holds
         // it. The container is a parameter and not a capture, because the lambda is gone after
         // this statement while the coroutine keeps its parameters.
         platform::detach([](platform::state::Container& c) -> platform::Task<void> {
           auto picking = showLinePicker(c, std::nullopt);
           co_await picking;
         }(*container));
         settle();
       },
       "Beta"},
  };
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    showShell(w, h);
    const SipCall call = engine->incomingCall("a", "sip:301@pbx", std::string("Ana Gómez"));
    settle();
    awaitTask(container->notifier(sipControllerProvider).answer(call.id));
    settle();
    // The overlay must be open at 800 pixels, or press() would find no panel to work in.
    container->notifier(callsPanelOpenProvider).set(true);
    settle();
    for (const auto& dialog : dialogs) {
      SCOPED_TRACE(std::string(dialog.picture) + " at " + size);
      dialog.open();
      EXPECT_NE(named(dialog.control), nullptr) << dialog.control;
      if (dialog.inSight) {
        EXPECT_TRUE(inSight(dialog.inSight)) << dialog.inSight << " out of sight";
      }
      {
        // Below a wide window the calls panel slides over the section by
        // its placement; what it covers is out of reach until minimised.
        std::optional<LayoutAllowance> overlay;
        if (w < kWideWindow) {
          overlay.emplace(LayoutFaultKind::overlap, "GtkRevealer",
                          "the calls overlay covers the section by design below a wide window");
        }
        writePng(root(), std::string(dialog.picture) + "-" + size);
      }
      // Layers are dismissed until none is left, so the next row starts from the bare desk.
      while (auto* layer = findFirst<VelkiraModalLayer>(root(), true)) {
        ASSERT_TRUE(VelkiraModal::dismissFrom(layer->surface()));
        settle();
      }
      // The keypad closes with its own button again.
      if (inPanel("Códigos en llamada")) press("Teclado");
      EXPECT_EQ(inPanel("Códigos en llamada"), nullptr) << "the keypad stayed open";
    }
    // The call is hung up before the shell goes, which leaves the next size with the new call
    // alone.
    awaitTask(container->notifier(sipControllerProvider).hangup(call.id));
    settle();
    shell.reset();
    window.reset();
    settleApp();
  }
}

// One test per size and not a loop, because pictures() leaves its three calls on the desk and each
// test starts with a fresh engine.
TEST_F(CallDeskTest, Pictures1280) {
  pictures(1280, 720);
}
TEST_F(CallDeskTest, Pictures1920) {
  pictures(1920, 1080);
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

using namespace testing_support;

// The dialer alone at its design size and scaled into a narrow, tall pane.
TEST(DialerScaling, TheDialerScalesItsSizesToFitAPane) {
  // This test stands outside the fixture because it needs no shell or lines: a bare container with
  // a fake engine is enough for the dialer.
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  platform::ManualClock clock;
  StorageTestEnv env;
  platform::state::Container container;
  useEngine(container, std::make_shared<FakeSipEngine>());
  for (const auto& [w, h] : {std::pair{360, 680}, std::pair{300, 900}}) {
    UiWindow window(w, h);
    // The pane wraps the dialer and the window shows the pane. Declared in this order they are
    // destroyed pane first and window last, before the next size begins.
    DialerScreen dialer(container);
    VelkiraOverflowContainer pane(dialer, VelkiraOverflowBehavior::scaleToFit,
                                  VelkiraDesignSize{360, 680});
    window.show(pane);
    settleApp();
    window.settle();
    EXPECT_LE(dialer.get_allocated_width(), w);
    Gtk::Widget* one = findByName(dialer.dialpad(), "1");
    ASSERT_NE(one, nullptr);
    // A key is 68 pixels high at the design width of 360. At 300 by 900 the width is the tighter
    // side, 300/360 against 900/680, so the key should be about 56.7 high, give or take 3.
    EXPECT_NEAR(one->get_allocated_height(), 68.0 * w / 360, 3) << w << "x" << h;
    writePng(window.window(), "desk-dialer-pane-" + std::to_string(w) + "x" + std::to_string(h));
  }
  // The widgets of the last pass are gone by now; work they left behind runs before the container
  // they referred to is disposed.
  settleApp();
  container.dispose();
  platform::drainMicrotasks();
}

}  // namespace
}  // namespace tavrin
