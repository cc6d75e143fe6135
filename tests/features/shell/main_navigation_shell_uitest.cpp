// The navigation shell in a window on the fake engine: it starts on the
// dialer, the section shortcuts show each section at its root, a ringing call
// raises one desktop notification and the header says so, and the call
// shortcuts never take a key that something else should have: a text field
// types its Space, Escape closes an open side sheet, and only then do Enter
// and Escape act on calls.
#include "src/features/shell/widgets/main_navigation_shell.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "src/features/account/data/memory_secret_store.h"
#include "src/features/call/presentation/calls_panel_state.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "src/features/dialer/widgets/dialer_screen.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/notifications/fake_notification_server.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/notifications/drivers/desktop/velkira_desktop_notification_client.h"
#include "velkira/src/notifications/drivers/velkira_native_notification_driver.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/widgets/velkira_icons.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/workspace/velkira_workspace_stack_panel.h"
#include "platform/view/app_binding.h"

namespace tavrin {
namespace {

using namespace testing_support;

// A section screen with a search field, as the lists have.
class SearchScreen : public Gtk::Box, public VelkiraStackable {
 public:
  explicit SearchScreen(std::string title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), title_(title) {
    search.set_placeholder_text("Buscar");
    pack_start(search, false, false);
    show_all();
  }
  std::string stackTitle() const override { return title_; }
  Gtk::Widget* stackContent() override { return this; }
  Gtk::SearchEntry search;

 private:
  std::string title_;
};

VelkiraNotificationChannel channel(std::string id) {
  VelkiraNotificationChannel c;
  c.id = std::move(id);
  c.title = c.id;
  return c;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    VelkiraSystemNotifications::resetForTesting();
    awaitTask(VelkiraSystemNotifications::initialize(
        std::make_shared<VelkiraNativeNotificationDriver>(
            std::nullopt, std::nullopt, std::nullopt, VelkiraDesktopNotificationClient::create()),
        {channel("incoming_call"), channel("registration")}));
    useEngine(container, engine);
    useKeyringOnly(container, std::make_shared<MemorySecretStore>());
  }
  void TearDown() override {
    shell_.reset();
    platform::drainMicrotasks();
    VelkiraSystemNotifications::resetForTesting();
  }

  MainNavigationShell& open(int w = 1280, int h = 720) {
    window_ = std::make_unique<UiWindow>(w, h);
    ShellScreens screens = defaultShellScreens();
    screens.contacts = [this](platform::state::Container&) {
      contacts = std::make_shared<SearchScreen>("Agenda");
      return contacts;
    };
    shell_ = std::make_unique<MainNavigationShell>(container, screens);
    window_->show(*shell_);
    settle();
    return *shell_;
  }
  void settle() {
    settleApp();
    window_->settle();
  }
  int answers() const { return static_cast<int>(engine->commandsOf("answer").size()); }
  int hangups() const { return static_cast<int>(engine->commandsOf("hangup").size()); }

  StorageTestEnv env;
  PrivateSessionBus bus;
  FakeNotificationServer server{bus.address()};
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::shared_ptr<SearchScreen> contacts;
  std::unique_ptr<UiWindow> window_;
  std::unique_ptr<MainNavigationShell> shell_;
};

TEST_F(ShellTest, StartsOnTheDialerAndTheSectionShortcutsShowEachSectionAtItsRoot) {
  MainNavigationShell& shell = open();
  EXPECT_EQ(shell.currentSection(), AppSection::dialer);
  EXPECT_EQ(shell.workspace()->dynamicScreen(), shell.panelOf(AppSection::dialer));
  for (int i = 0; i < 5; ++i) {
    pressKey(shell, GDK_KEY_1 + i, GDK_CONTROL_MASK);
    settle();
    EXPECT_EQ(shell.currentSection(), kAppSections[i]);
    EXPECT_EQ(shell.workspace()->dynamicScreen(), shell.panelOf(kAppSections[i]));
  }
  // A screen opened in a section is gone when the operator comes back to it.
  pressKey(shell, GDK_KEY_3, GDK_CONTROL_MASK);
  auto stack = shell.panelOf(AppSection::contacts)->paneStack();
  ASSERT_TRUE(stack);
  stack->push(std::make_shared<SearchScreen>("Editar contacto"));
  EXPECT_EQ(stack->entries().size(), 2u);
  pressKey(shell, GDK_KEY_2, GDK_SUPER_MASK);
  pressKey(shell, GDK_KEY_3, GDK_CONTROL_MASK);
  settle();
  EXPECT_EQ(stack->entries().size(), 1u);
}

TEST_F(ShellTest, ARingingCallRaisesOneNotificationAndTheHeaderCountsIt) {
  MainNavigationShell& shell = open();
  SipCall call = engine->incomingCall("a", "sip:100@pbx", "Ana");
  settle();
  engine->update(call.id, {.muted = true});
  engine->update(call.id, {.muted = false});
  settle();
  ASSERT_TRUE(runUntil([&] { return !server.notifies.empty(); }, 3000));
  runFor(100);
  ASSERT_EQ(server.notifies.size(), 1u);
  EXPECT_EQ(server.notifies[0].summary, "Llamada entrante");
  EXPECT_EQ(server.notifies[0].body, "100 · Ana");
  EXPECT_EQ(shell.headerView().ringingText, "1 sonando");
  EXPECT_NE(findByName(shell, "1 sonando"), nullptr) << "the header shows it";
  EXPECT_TRUE(container.read(callsPanelOpenProvider));
}

TEST_F(ShellTest, CallShortcutsComeAfterTheTextFieldAndTheOpenSheet) {
  MainNavigationShell& shell = open();
  pressKey(shell, GDK_KEY_3, GDK_CONTROL_MASK);
  settle();
  engine->incomingCall("a", "sip:100@pbx");
  settle();

  // Space and Enter in the search field type there; no call is answered.
  contacts->search.grab_focus();
  typeText(contacts->search, "ana lopez");
  pressKey(contacts->search, GDK_KEY_Return);
  settle();
  EXPECT_EQ(contacts->search.get_text(), "ana lopez");
  EXPECT_EQ(answers(), 0);

  // Escape with a side sheet open closes the sheet; the call stays.
  // (opened from outside any stack, as the dialer and the calls panel do)
  VelkiraNav::open(shell.header(), std::make_shared<SearchScreen>("Nuevo contacto"));
  settle();
  ASSERT_EQ(VelkiraSideSheet::openSheets(shell.appShell()).size(), 1u);
  pressKey(shell, GDK_KEY_Escape);
  settle();
  EXPECT_TRUE(VelkiraSideSheet::openSheets(shell.appShell()).empty());
  EXPECT_EQ(hangups(), 0);
  EXPECT_EQ(engine->commandsOf("hangup").size(), 0u);

  // Escape with a dialog up closes the dialog; the call stays.
  auto dialog = VelkiraModal::showDialog<bool>(
      shell.header(), "Eliminar contacto", VelkiraIcons::errorOutlined,
      VelkiraModal::text<bool>("¿Eliminar?"), {{"Cancelar", std::nullopt}});
  settle();
  pressKey(shell, GDK_KEY_Escape);
  settle();
  EXPECT_TRUE(dialog.isDone());
  EXPECT_EQ(hangups(), 0);

  // Escape with a screen open over the section's root closes that screen.
  auto stack = shell.panelOf(AppSection::contacts)->paneStack();
  stack->push(std::make_shared<SearchScreen>("Editar contacto"));
  settle();
  window_->window().unset_focus();
  pressKey(shell, GDK_KEY_Escape);
  settle();
  EXPECT_EQ(stack->depth(), 1u);
  EXPECT_EQ(hangups(), 0);

  // With nothing else to take them, Enter answers and Escape hangs up.
  window_->window().unset_focus();
  pressKey(shell, GDK_KEY_Return);
  settle();
  EXPECT_EQ(answers(), 1) << [&] {
    std::string all;
    for (const auto& c : engine->commands()) all += c.text() + "\n";
    return all;
  }();
  pressKey(shell, GDK_KEY_Escape);
  settle();
  EXPECT_EQ(hangups(), 1);
}

// One caller waits on hold while the operator talks to another: the hang-up
// shortcut ends the conversation, never the waiting caller.
TEST_F(ShellTest, TheHangUpShortcutTakesTheConnectedCallBeforeAHeldOne) {
  MainNavigationShell& shell = open();
  const SipCall held = engine->incomingCall("a", "sip:100@pbx");
  engine->connect(held.id);
  engine->update(held.id, {.state = CallState::held});
  for (guint key : {guint(GDK_KEY_Escape), guint(GDK_KEY_h)}) {
    const SipCall talking = engine->incomingCall("a", "sip:200@pbx");
    engine->connect(talking.id);
    settle();
    ASSERT_EQ(container.read(sipControllerProvider).calls.begin()->first, held.id)
        << "the held call comes first in the call state";
    engine->clearCommands();
    window_->window().unset_focus();
    pressKey(shell, key, key == GDK_KEY_h ? GDK_CONTROL_MASK : GdkModifierType(0));
    settle();
    EXPECT_EQ(engine->commandsOf("hangup"),
              (std::vector<std::string>{"hangup(" + talking.id + ", false)"}))
        << gdk_keyval_name(key);
  }
}

// The program opens on the dialer with its number field focused. A call that
// rings then is answered by Enter, keypad Enter or Space there; none of them
// also loads the last number or places a call, and a held Enter answers once.
TEST_F(ShellTest, TheAnswerKeysAnswerFromTheDialersFieldAndPlaceNoCall) {
  MainNavigationShell& shell = open();
  auto* dialer = findFirst<DialerScreen>(shell, true);
  ASSERT_NE(dialer, nullptr);
  auto placed = [&] {
    return engine->commandsOf("call").size();
  };
  int expected = 0;
  for (guint key : {guint(GDK_KEY_Return), guint(GDK_KEY_KP_Enter), guint(GDK_KEY_space)}) {
    SCOPED_TRACE(gdk_keyval_name(key));
    const SipCall ringing = engine->incomingCall("a", "sip:100@pbx");
    settle();
    dialer->numberField().grab_focus();
    pressKey(shell, key);
    settle();
    EXPECT_EQ(answers(), ++expected);
    EXPECT_EQ(engine->commandsOf("answer").back().find(ringing.id) != std::string::npos, true);
    EXPECT_EQ(dialer->numberField().get_text(), "") << "nothing loaded into the field";
    engine->endCall(ringing.id);
    settle();
  }
  // Held down: the first press answers, the repeats do nothing.
  const SipCall ringing = engine->incomingCall("a", "sip:200@pbx");
  settle();
  dialer->numberField().grab_focus();
  holdKey(shell, GDK_KEY_Return, 6);
  engine->connect(ringing.id);
  holdKey(shell, GDK_KEY_Return, 0);  // the call now talks: Enter is the field's again
  settle();
  EXPECT_EQ(answers(), expected + 1);
  EXPECT_EQ(placed(), 0u) << [&] {
    std::string all;
    for (const auto& c : engine->commands()) all += c.text() + "\n";
    return all;
  }();
}

// With the focus inside a section's stack screen (the Líneas board after a
// click), a root with nothing to pop or close leaves Escape to the hang-up
// shortcut; a screen over the root still takes it first.
TEST_F(ShellTest, EscapeAtAStackScreensRootReachesTheHangUp) {
  MainNavigationShell& shell = open();
  pressKey(shell, GDK_KEY_1, GDK_CONTROL_MASK);
  settle();
  auto* panel = dynamic_cast<VelkiraWorkspaceStackPanel*>(shell.panelOf(AppSection::lines).get());
  ASSERT_NE(panel, nullptr);
  VelkiraStackScreen& screen = panel->stackScreen();
  const SipCall call = engine->incomingCall("a", "sip:100@pbx");
  engine->connect(call.id);
  settle();

  panel->stack()->push(std::make_shared<SearchScreen>("Editar línea"));
  settle();
  screen.grab_focus();
  pressKey(shell, GDK_KEY_Escape);
  settle();
  EXPECT_EQ(panel->stack()->depth(), 1u) << "the screen over the root goes first";
  EXPECT_EQ(hangups(), 0);

  screen.grab_focus();
  ASSERT_TRUE(screen.is_focus());
  pressKey(shell, GDK_KEY_Escape);
  settle();
  EXPECT_EQ(engine->commandsOf("hangup"), (std::vector<std::string>{"hangup(" + call.id + ", false)"}));
}

// Super reaches the program as the X server sends it: the real modifier it
// sits on (Mod4), not GDK's Super bit.
// With the dialer's field focused, a shortcut's digit is no digit to type.
TEST_F(ShellTest, SuperOnItsRealModifierIsMeta) {
  MainNavigationShell& shell = open();
  auto* dialer = findFirst<DialerScreen>(shell, true);
  ASSERT_NE(dialer, nullptr);
  dialer->numberField().grab_focus();
  pressKey(shell, GDK_KEY_1, GDK_MOD4_MASK);
  settle();
  EXPECT_EQ(shell.currentSection(), AppSection::lines);
  EXPECT_EQ(dialer->numberField().get_text(), "");
  pressKey(shell, GDK_KEY_4, GDK_MOD4_MASK);
  settle();
  EXPECT_EQ(shell.currentSection(), AppSection::history);

  const SipCall call = engine->incomingCall("a", "sip:100@pbx");
  engine->connect(call.id);
  settle();
  window_->window().unset_focus();
  pressKey(shell, GDK_KEY_M, GdkModifierType(GDK_MOD4_MASK | GDK_SHIFT_MASK));
  settle();
  EXPECT_EQ(engine->commandsOf("setMute").size(), 1u);
  pressKey(shell, GDK_KEY_H, GdkModifierType(GDK_MOD4_MASK | GDK_SHIFT_MASK));
  settle();
  EXPECT_EQ(hangups(), 1);
  // Alt is no Meta, even where the keymap puts Meta beside Alt.
  pressKey(shell, GDK_KEY_2, GDK_MOD1_MASK);
  settle();
  EXPECT_EQ(shell.currentSection(), AppSection::history);
}

// A ringing call's notification leaves the desktop when the call stops
// ringing: answered, or ended unanswered. The bus sees CloseNotification with
// the id that Notify was answered with.
TEST_F(ShellTest, ANotifiedCallsNotificationClosesWhenItIsAnsweredOrEnds) {
  open();
  const SipCall answered = engine->incomingCall("a", "sip:100@pbx");
  settle();
  ASSERT_TRUE(runUntil([&] { return server.notifies.size() == 1u; }, 3000));
  const SipCall ended = engine->incomingCall("a", "sip:200@pbx");
  settle();
  ASSERT_TRUE(runUntil([&] { return server.notifies.size() == 2u; }, 3000));
  EXPECT_TRUE(server.closes.empty()) << "nothing closes while they ring";

  engine->connect(answered.id);
  settle();
  ASSERT_TRUE(runUntil([&] { return server.closes.size() == 1u; }, 3000));
  EXPECT_EQ(server.closes[0], server.notifies[0].answeredId);
  engine->endCall(answered.id);
  engine->endCall(ended.id, "Cancelada");
  settle();
  ASSERT_TRUE(runUntil([&] { return server.closes.size() == 2u; }, 3000));
  EXPECT_EQ(server.closes[1], server.notifies[1].answeredId);
  runFor(100);
  EXPECT_EQ(server.closes.size(), 2u) << "each closes once";
}

// When the focused control goes away the focus comes back to the shell, not
// to nowhere, and Tab still moves on from there.
TEST_F(ShellTest, FocusThatFallsBackReturnsToTheShell) {
  MainNavigationShell& shell = open();
  pressKey(shell, GDK_KEY_3, GDK_CONTROL_MASK);
  settle();
  contacts->search.grab_focus();
  contacts->search.hide();
  settle();
  EXPECT_EQ(window_->window().get_focus(), &shell);
  pressKey(shell, GDK_KEY_Tab);
  settle();
  Gtk::Widget* next = window_->window().get_focus();
  EXPECT_NE(next, nullptr);
  EXPECT_NE(next, &shell) << "the shell is no stop on Tab's way";
  EXPECT_FALSE(shell.get_can_focus());
  // On the dialer the field claims it back.
  pressKey(shell, GDK_KEY_2, GDK_CONTROL_MASK);
  settle();
  auto* dialer = findFirst<DialerScreen>(shell, true);
  ASSERT_NE(dialer, nullptr);
  window_->window().unset_focus();
  settle();
  EXPECT_TRUE(dialer->numberField().is_focus());
}

// Once the shell is gone the program's exit request no longer reaches it.
TEST_F(ShellTest, TheShellLetsGoOfTheExitRequestWhenItGoes) {
  open();
  shell_.reset();
  platform::drainMicrotasks();
  auto exit = platform::AppBinding::handleExitRequest();
  platform::drainMicrotasks();
  EXPECT_TRUE(exit.isDone());
  EXPECT_FALSE(engine->disposed());
}

TEST_F(ShellTest, TheDialersAddToContactsOpensANewContactWithTheNumber) {
  MainNavigationShell& shell = open(1920, 1080);
  auto* dialer = findFirst<DialerScreen>(shell, true);
  ASSERT_NE(dialer, nullptr);
  typeText(dialer->numberField(), "4321");
  settle();
  Gtk::Widget* add = findByName(*dialer, "Agregar 4321 a la agenda");
  ASSERT_NE(add, nullptr);
  click(*add);
  settle();
  auto* form = findFirst<ContactEditScreen>(shell, true);
  ASSERT_NE(form, nullptr) << "the new contact's form is shown";
  EXPECT_EQ(form->stackTitle(), ContactEditModel::kNewTitle);
  bool numbered = false;
  for (Gtk::Entry* entry : findAll<Gtk::Entry>(*form)) numbered |= entry->get_text() == "4321";
  EXPECT_TRUE(numbered) << "the dialed number is the contact's number";
  writePng(window_->window(), "shell_dialer_add_contact_1920x1080");
}

TEST_F(ShellTest, ThePictures) {
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    MainNavigationShell& shell = open(w, h);
    writePng(window_->window(), "main_shell_dialer_" + std::to_string(w) + "x" + std::to_string(h));
    pressKey(shell, GDK_KEY_1, GDK_CONTROL_MASK);
    settle();
    writePng(window_->window(), "main_shell_lines_" + std::to_string(w) + "x" + std::to_string(h));
    shell_.reset();
  }
}

}  // namespace
}  // namespace tavrin
