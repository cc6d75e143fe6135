// The settings section as the operator reaches it: the real navigation shell
// on the fake engine and a real settings store, its settings screen, the
// screens its tiles open in the settings stack, the shortcuts screen (a
// switch turned off takes effect) and the notification settings; every
// screen the tiles open, and what those open, at the operator's three window
// sizes under the layout check; the window group only with a tray on the
// desktop, the test notification without a service, the About card's version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/widgets/password_storage_tile.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/key_tone_notifier.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/diagnostics/data/diagnostic_report.h"
#include "src/features/settings/widgets/settings_screen.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "src/features/shortcuts/data/keyboard_shortcuts_repository.h"
#include "src/features/tray/data/tray_host_notifier.h"
#include "src/features/tray/data/tray_setting_notifier.h"
#include "src/features/tray/presentation/tray_service.h"
#include "tests/support/app_container.h"
#include "tests/support/e2e/status_notifier_host.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_paths.h"
#include "tests/support/two_centrals.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/notifications/fake_notification_server.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/navigation/velkira_stack_controller.h"
#include "velkira/src/ui/notifications/velkira_notification_settings_screen.h"
#include "velkira/src/ui/notifications/velkira_os_notification_notice.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_modal_layer.h"

namespace tavrin {
namespace {

using namespace testing_support;

// The desktop as the notification settings see it: a status the test sets,
// and the notifications it was handed.
class StubDesktop : public VelkiraNotificationDriver {
 public:
  // Like the other answers of this stub, a task that is already complete, so the code awaiting it
  // goes on without a desktop or a bus.
  platform::Task<bool> initialize() override { return platform::Task<bool>::ready(true); }
  platform::Task<bool> showNotification(std::string title, std::string,
                                        std::optional<VelkiraNotificationChannel> channel,
                                        std::int64_t id, std::optional<std::string>) override {
    // One line per notification: title, channel id ("-" without a channel) and numeric id. The
    // test notification is recorded as "Notificación de Prueba|incoming_call|99999". The body and
    // the last argument are dropped, so no test can check them here.
    shown.push_back(title + "|" + (channel ? channel->id : "-") + "|" + std::to_string(id));
    return platform::Task<bool>::ready(true);
  }
  platform::Task<bool> requestPermissions() override { return platform::Task<bool>::ready(true); }
  platform::Task<bool> hasPermission() override { return platform::Task<bool>::ready(true); }
  // Reads the field when asked and pushes nothing: a test that changes status must also make the
  // screen ask again, through checkNotifications() or the notice's check().
  platform::Task<VelkiraOsNotificationStatus> osStatus() override {
    return platform::Task<VelkiraOsNotificationStatus>::ready(status);
  }
  // The starting status decides the texts the tests expect first, such as "No hay servicio de
  // notificaciones".
  VelkiraOsNotificationStatus status = VelkiraOsNotificationStatus::noService;
  std::vector<std::string> shown;
};

// Sets the three fields the tests look at and leaves the rest of the channel at its defaults. The
// title doubles as the accessible name by which switchNamed() finds the channel's row.
VelkiraNotificationChannel channel(const char* id, const char* title, const char* description) {
  VelkiraNotificationChannel c;
  c.id = id;
  c.title = title;
  c.description = description;
  return c;
}

// A tray driver that only records what it is told (the real one needs a
// desktop bus, tested in tests/features/tray).
class RecordingTray : public TrayDriver {
 public:
  platform::Task<void> apply(TrayConfig) override { return platform::Task<void>::ready(); }
  platform::Task<bool> setCloseToTray(bool on) override {
    closeToTray = on;
    return platform::Task<bool>::ready(true);
  }
  // Answers false where setCloseToTray answers true; the test of the window switches still expects
  // the preference to be stored as on.
  platform::Task<bool> setMinimizeToTray(bool on) override {
    minimizeToTray = on;
    return platform::Task<bool>::ready(false);
  }
  void showWindow() override {}
  void hideWindow() override {}
  void hideMinimizedWindow() override {}
  // Showing and hiding do nothing in this driver, so the window is never reported as hidden.
  bool windowHidden() const override { return false; }
  void dispose() override {}
  platform::Stream<TrayClick> clicks() const override { return clicks_.stream(); }
  platform::Stream<std::string> menuItemClicks() const override { return menu_.stream(); }
  // The callbacks are dropped: this tray cannot ask about the window or call back into it.
  void setWindowCallbacks(std::function<bool()>, std::function<void()>) override {}

  // Both start as false. The app's own setting for closing starts as on, so a true here proves
  // that the app told the tray, and a false that it has not, or has since turned it off.
  bool closeToTray = false;
  bool minimizeToTray = false;
  // Nothing in these tests sends on the two broadcasts; they are there so that clicks() and
  // menuItemClicks() have a stream to hand out.
  platform::Broadcast<TrayClick> clicks_;
  platform::Broadcast<std::string> menu_;
};

// One container serves a whole test, while open() may build the window and the shell several times
// on it. Overrides and saved data go into the container before open(), so that the shell finds
// them when it is built.
class SettingsSection : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so without a display no test goes
    // on to build widgets. TearDown still runs, with shell and window null.
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    // The notification settings are static and outlive a test. They are reset here and again in
    // TearDown, so that a channel one test switched off is not off in the next.
    VelkiraSystemNotifications::resetForTesting();
    // Awaited before any shell exists, so the notification screen finds both channels. The ids are
    // the ones the tests pass to isChannelEnabled() and read back from the stub.
    awaitTask(VelkiraSystemNotifications::initialize(
        desktop, {channel("incoming_call", "Llamadas entrantes", "Cuando suena una línea"),
                  channel("registration", "Estado de las líneas", "Cuando una línea se cae")}));
    useEngine(container, engine);
  }
  // The order is the reverse of the dependencies: the shell stands in the window and reads the
  // container, so it goes first, then the window, and the container only when no widget is left.
  // settleApp() then lets pending work finish before the static state is reset.
  void TearDown() override {
    shell.reset();
    window.reset();
    container.dispose();
    settleApp();
    VelkiraSystemNotifications::resetForTesting();
  }

  // A tray icon (recorded) on a desktop that shows it.
  std::shared_ptr<RecordingTray> useTrayWithHost() {
    // The override's lambda shares this pointer, so the tray the app drives is the very object the
    // test inspects. To be called before open().
    auto tray = std::make_shared<RecordingTray>();
    container.overrideWith(
        trayDriverProvider,
        [tray](platform::state::Ref&) -> std::shared_ptr<TrayDriver> { return tray; });
    // The host is given as present from the start and no bus is asked; the test that follows a
    // real watcher overrides this provider in its own way.
    container.overrideWith(trayHostProvider, [](platform::state::Ref&) {
      return std::make_shared<TrayHostNotifier>(true);
    });
    return tray;
  }

  // Builds a fresh window and shell on the same container and goes to the settings. A test that
  // opens more than once resets shell and then window first: the assignment to window would
  // otherwise destroy the old window while the old shell still stands in it.
  void open(int width, int height) {
    window = std::make_unique<UiWindow>(width, height);
    shell = std::make_unique<MainNavigationShell>(container);
    window->show(*shell);
    shell->goTo(AppSection::settings);
    settleAll();
  }
  // The app's pending work comes first because it may change widgets, which the second call then
  // settles. Needs an open shell, as it dereferences it.
  void settleAll() {
    settleApp();
    settle(*shell);
  }
  // The settings section's own stack: depth 1 is the settings screen itself, depth 2 a screen
  // opened from a tile. Needs an open shell.
  std::shared_ptr<VelkiraStackController> stack() {
    return shell->panelOf(AppSection::settings)->paneStack();
  }
  // Gives an empty string when the stack, its top or the title is missing, so a comparison fails
  // with a readable message instead of a crash.
  std::string topTitle() {
    auto s = stack();
    return s && s->top() && s->top()->title ? *s->top()->title : "";
  }
  // Scrolls the screen the widget stands in until the widget is in view, as
  // the operator would before clicking it.
  void scrollTo(Gtk::Widget& w) {
    // Only the nearest scrolled window above the widget is moved. A widget outside any scroller is
    // left as it is, and then nothing is settled either.
    for (Gtk::Widget* p = w.get_parent(); p; p = p->get_parent()) {
      auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p);
      if (!scroller) continue;
      // The position is measured against the scrolled content, not the scroller, so y counts from
      // the top of the whole page however far it is scrolled already. Without such content, or if
      // the translation fails, nothing moves.
      auto* viewport = dynamic_cast<Gtk::Bin*>(scroller->get_child());
      Gtk::Widget* content = viewport ? viewport->get_child() : nullptr;
      int x = 0, y = 0;
      if (!content || !w.translate_coordinates(*content, 0, 0, x, y)) return;
      auto adjustment = scroller->get_vadjustment();
      // Leaves 40 pixels above the widget and keeps the value in the adjustment's range. With a
      // content height of 1500 and a page of 600, y = 700 scrolls to 660, y = 20 gives -20 and
      // becomes 0, and y = 1480 gives 1440 and becomes 900.
      adjustment->set_value(std::max(
          0.0, std::min<double>(y - 40, adjustment->get_upper() - adjustment->get_page_size())));
      settleAll();
      return;
    }
  }
  // The switch with that accessible name (its row's title label has the same text).
  Gtk::Switch* switchNamed(const std::string& name) {
    // The cast passes over the label of the same name, and isShown over a switch that exists but
    // is not on view. Null when none is left, so callers assert before using it.
    for (Gtk::Widget* w : findAllByName(*shell, name)) {
      if (auto* toggle = dynamic_cast<Gtk::Switch*>(w); toggle && isShown(*w)) return toggle;
    }
    return nullptr;
  }
  // For a widget the test already holds; tap() is for one found by name. Both scroll first,
  // because the click needs the widget in view, and settle afterwards, so the next line sees the
  // result.
  void press(Gtk::Widget& w) {
    scrollTo(w);
    click(w);
    settleAll();
  }
  // Searches the shell, so dialog buttons are looked up from the window instead. The assertion
  // leaves only this helper: after a failed tap the test itself runs on, which is why several
  // tests assert the title next.
  void tap(const std::string& name) {
    Gtk::Widget* w = findByName(*shell, name);
    ASSERT_NE(w, nullptr) << name;
    scrollTo(*w);
    click(*w);
    settleAll();
  }

  // Declared first, so it is built before the other members and destroyed after them.
  StorageTestEnv env;
  std::shared_ptr<StubDesktop> desktop = std::make_shared<StubDesktop>();
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  // Declared before the shell, so that the shell is destroyed first even without the resets in
  // TearDown.
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<MainNavigationShell> shell;
};

// The accessible names of what the section shows, for a failure's message.
std::string shownNames(Gtk::Widget& root) {
  // Hidden widgets and those without a name are left out. gtest evaluates a streamed message only
  // when the check fails, so walking the whole tree costs nothing in a passing run.
  std::string out;
  for (Gtk::Widget* w : descendants(root)) {
    const std::string name = accessibleName(*w);
    if (!name.empty() && isShown(*w)) out += name + " | ";
  }
  return out;
}

// Has to stay the exact wording of that page: the test only checks that the text is absent, so a
// changed wording would leave nothing to find.
constexpr const char kPlaceholderText[] =
    "Esta pantalla todavía no está disponible en esta versión.";

TEST_F(SettingsSection, EveryTileOpensItsScreenInTheSettingsStack) {
  open(1280, 720);
  EXPECT_EQ(topTitle(), "Ajustes");
  EXPECT_EQ(findLabel(*shell, "VENTANA"), nullptr) << "no tray icon, no window group";
  // Each tile, found by its accessible name, opens its screen: its title on
  // the stack and a control (by accessible name) that only that screen has,
  // never the "not available yet" page.
  const struct {
    const char* tile;
    const char* opens;
    const char* control;
  } cases[] = {
      {"Cuentas SIP", "Cuentas SIP", "Agregar cuenta"},
      {"Centrales", "Centrales", "Agregar central"},
      {"Grabaciones del contestador", "Grabaciones del contestador", "Nueva grabación"},
      {"Acciones de las líneas", "Acciones de las líneas", "No molestar"},
      {"Perfiles de audio y timbres", "Perfiles de audio", "Nuevo perfil"},
      {"Códigos de la central", "Códigos de la central", "Agregar código"},
      {"Notificaciones del sistema", "Notificaciones del Sistema", "Llamadas entrantes"},
      {"Atajos de teclado", "Atajos de teclado", "Atender con Enter o Espacio"},
      {"Estado de la app", "Estado de la app", "Volver a revisar"},
  };
  // Each round goes back to the root, since the next tile is only there to tap on the settings
  // screen. The tile's name and the screen's title are separate columns because they can differ:
  // "Perfiles de audio y timbres" opens "Perfiles de audio".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile);
    tap(c.tile);
    // The root and exactly one screen over it.
    EXPECT_EQ(stack()->depth(), 2u);
    EXPECT_EQ(topTitle(), c.opens);
    EXPECT_EQ(findLabel(*shell, kPlaceholderText), nullptr) << "a placeholder, not the screen";
    EXPECT_NE(findByName(*shell, c.control), nullptr)
        << c.control << " not shown; shown: " << shownNames(*shell);
    stack()->popToRoot();
    settleAll();
    EXPECT_EQ(topTitle(), "Ajustes");
  }
  // Clearing the history is a question, not a screen (with nothing to clear,
  // a toast says so).
  tap("Borrar historial de llamadas");
  // A pushed screen would have made the depth 2.
  EXPECT_EQ(stack()->depth(), 1u);
  EXPECT_EQ(topTitle(), "Ajustes");
}

TEST_F(SettingsSection, DeletingAGreetingAsksAndNoKeepsIt) {
  auto& library = container.notifier(greetingsProvider);
  // Both recordings are saved and awaited before the shell opens, in this order: the test deletes
  // the later one and expects "gr-1" to remain.
  awaitTask(library.save(Greeting{"gr-1", "Fuera de horario", audioDir() + "/grabaciones/1.wav",
                                  std::chrono::seconds(7)}));
  awaitTask(library.save(
      Greeting{"gr-2", "Feriado", audioDir() + "/grabaciones/2.wav", std::chrono::seconds(12)}));
  open(1280, 720);
  tap("Grabaciones del contestador");
  ASSERT_EQ(topTitle(), "Grabaciones del contestador");
  const auto askToDelete = [&] {
    // Every recording has a button of this name; the last one belongs to "gr-2", as the remaining
    // id at the end confirms. Looked up anew on each call, so no button from before the first
    // question is reused.
    std::vector<Gtk::Widget*> buttons = findAllByName(*shell, "Borrar");
    ASSERT_FALSE(buttons.empty());
    click(*buttons.back());
    settleAll();
  };
  askToDelete();
  // The question is searched from the window, not the shell, because it is laid over the shell's
  // content.
  ASSERT_NE(findLabel(window->window(), "Borrar grabación"), nullptr) << "the question shows";
  EXPECT_NE(findByName(window->window(), "Sí, borrar"), nullptr);
  EXPECT_EQ(findByName(window->window(), "Cancelar"), nullptr);
  Gtk::Widget* no = findByName(window->window(), "No");
  ASSERT_NE(no, nullptr) << "the dialog answers No";
  writePng(window->window(), "greeting-delete-question-1280x720");
  click(*no);
  settleAll();
  EXPECT_EQ(findLabel(window->window(), "Borrar grabación"), nullptr);
  // The question being gone is not enough; the stored list must still hold both.
  EXPECT_EQ(container.read(greetingsProvider).greetings.size(), 2u) << "No keeps it";

  askToDelete();
  Gtk::Widget* yes = findByName(window->window(), "Sí, borrar");
  ASSERT_NE(yes, nullptr);
  click(*yes);
  settleAll();
  // Deleting may finish after the widgets have settled, so the loop runs until the list shrinks.
  // The assertion also guards the access to element 0 below.
  ASSERT_TRUE(runUntil([&] { return container.read(greetingsProvider).greetings.size() == 1u; }));
  EXPECT_EQ(container.read(greetingsProvider).greetings[0].id, "gr-1");
}

TEST_F(SettingsSection, WithATrayTheWindowSwitchesSetCloseAndMinimizeToTray) {
  // Before open(), so that the shell is built with a tray and shows the window group.
  auto tray = useTrayWithHost();
  open(1280, 720);
  EXPECT_NE(findLabel(*shell, "VENTANA"), nullptr);
  auto* close = switchNamed("Al cerrar la ventana, seguir en la bandeja");
  auto* minimize = switchNamed("Al minimizar, ir a la bandeja");
  ASSERT_NE(close, nullptr) << shownNames(*shell);
  ASSERT_NE(minimize, nullptr);
  EXPECT_TRUE(close->get_active()) << "on at first";
  EXPECT_FALSE(minimize->get_active()) << "off at first";
  // The recording tray starts with false, so the stored setting reached it at startup, without a
  // press.
  EXPECT_TRUE(tray->closeToTray);

  // The two switches start in opposite states, so one press each covers both directions: closing
  // goes from on to off, minimizing from off to on. Both the stored setting and the tray are
  // checked afterwards.
  press(*close);
  press(*minimize);
  EXPECT_FALSE(container.read(closeToTrayProvider));
  EXPECT_TRUE(container.read(minimizeToTrayProvider));
  EXPECT_FALSE(tray->closeToTray) << "the tray hears the change";
  EXPECT_TRUE(tray->minimizeToTray);
  EXPECT_NE(findLabel(*shell, "No: cerrar la ventana cierra la app y desregistra las líneas"),
            nullptr);
  // Brings the group into the picture; the label was already found above, so the pointer is not
  // null.
  scrollTo(*findLabel(*shell, "VENTANA"));
  writePng(window->window(), "settings_tray_1280x720");
}

// The window group follows the desktop's tray as its StatusNotifierWatcher
// tells it: a watcher without a host is no tray, a host that registers
// later brings the group, one that goes takes it away again.
TEST_F(SettingsSection, TheWindowGroupShowsOnlyWhileTheDesktopHasATray) {
  // The notifier and the watcher both get this bus's address, so the tray of the desktop the tests
  // run on plays no part.
  PrivateSessionBus bus;
  auto tray = std::make_shared<RecordingTray>();
  container.overrideWith(
      trayDriverProvider,
      [tray](platform::state::Ref&) -> std::shared_ptr<TrayDriver> { return tray; });
  // The notifier that listens to the bus, where useTrayWithHost() gives a fixed answer.
  container.overrideWith(trayHostProvider, [&bus](platform::state::Ref&) {
    return TrayHostNotifier::create(bus.address());
  });
  StatusNotifierHost watcher(bus.address(), false);
  // Asserted, because without a watcher on the bus the group would be absent too and the first
  // checks would pass for another reason.
  ASSERT_TRUE(watcher.owned());
  open(1280, 720);
  // An absence cannot be waited for with runUntil(), as it holds from the start. The loop runs for
  // a while instead, so that an answer from the bus has time to bring the group if it wrongly
  // would.
  runFor(300);
  settleAll();
  // The heading may exist and be hidden, so finding it is not enough.
  auto groupShown = [this] {
    Gtk::Label* label = findLabel(*shell, "VENTANA");
    return label && isShown(*label);
  };
  EXPECT_FALSE(groupShown()) << "a watcher without a host: no tray";
  EXPECT_EQ(container.read(trayServiceProvider), nullptr);
  EXPECT_FALSE(tray->closeToTray) << "nothing told the shell to hide the window";

  watcher.setHostRegistered(true);
  // The change arrives over the bus at its own time. Settling inside the condition lets the
  // widgets follow before each look.
  EXPECT_TRUE(runUntil([&] {
    settleAll();
    return groupShown();
  }));
  EXPECT_NE(container.read(trayServiceProvider), nullptr);
  EXPECT_TRUE(tray->closeToTray);

  watcher.setHostRegistered(false);
  EXPECT_TRUE(runUntil([&] {
    settleAll();
    return !groupShown();
  }));
  // The service goes with the host, not only the group on the screen.
  EXPECT_EQ(container.read(trayServiceProvider), nullptr);
}

TEST_F(SettingsSection, ThePasswordStorageSwitchStandsBetweenTheAccountsAndTheCentrals) {
  open(1280, 720);
  auto* tile = findFirst<PasswordStorageTile>(*shell, true);
  ASSERT_NE(tile, nullptr) << "the password storage switch is on the settings screen";
  Gtk::Widget* accounts = findByName(*shell, "Cuentas SIP");
  Gtk::Widget* centrals = findByName(*shell, "Centrales");
  ASSERT_NE(accounts, nullptr);
  ASSERT_NE(centrals, nullptr);
  // All three are measured from the shell's top, so the comparison follows the order on the screen
  // and not the order in the widget tree.
  const auto top = [&](Gtk::Widget& w) {
    int x = 0, y = 0;
    w.translate_coordinates(*shell, 0, 0, x, y);
    return y;
  };
  // Together: accounts above the switch, the switch above the centrals. Both comparisons are
  // strict, so two widgets at the same height fail.
  EXPECT_LT(top(*accounts), top(*tile));
  EXPECT_LT(top(*tile), top(*centrals));
  writePng(window->window(), "settings_password_storage_1280x720");
}

TEST_F(SettingsSection, SummariesFollowTheirOwners) {
  open(1280, 720);
  EXPECT_NE(findLabel(*shell, "Todavía no hay cuentas"), nullptr);
  EXPECT_NE(findLabel(*shell, "Lo que escucha quien llama cuando atiende el contestador"), nullptr);
  EXPECT_NE(findLabel(*shell, "No hay servicio de notificaciones: tocá para ver cómo activarlas"),
            nullptr);
  auto* keyTone = switchNamed("Sonido al marcar");
  ASSERT_NE(keyTone, nullptr);
  // Read instead of assumed, so the test holds whichever way the setting starts; the store must
  // then hold the opposite.
  const bool before = keyTone->get_active();
  press(*keyTone);
  EXPECT_EQ(container.read(keyToneProvider), !before) << "the switch writes its owner";
  // The text is the one for the new state: a switch that was on now reads "No: ...".
  EXPECT_NE(findLabel(*shell, before ? "No: el Teclado marca en silencio"
                                     : "Sí: cada tecla del Teclado suena, como en un teléfono"),
            nullptr);

  // The desktop's answer changes while the operator is elsewhere: coming
  // back to the window asks again.
  desktop->status = VelkiraOsNotificationStatus::unknown;
  // Calls the screen's check directly in place of the window regaining focus. Changing the stub's
  // status alone would leave the old summary standing.
  auto* settings = findFirst<SettingsScreen>(*shell);
  ASSERT_NE(settings, nullptr);
  settings->checkNotifications();
  settleAll();
  EXPECT_NE(findLabel(*shell, "Llamadas entrantes y estado de la cuenta"), nullptr);
}

TEST_F(SettingsSection, ShortcutSwitchTakesEffectInTheShell) {
  open(1280, 720);
  tap("Atajos de teclado");
  ASSERT_EQ(topTitle(), "Atajos de teclado");
  writePng(window->window(), "settings_shortcuts_1280x720");
  auto* nav = switchNamed("Cambiar pestañas con Ctrl+1 al Ctrl+5");
  ASSERT_NE(nav, nullptr);
  EXPECT_TRUE(nav->get_active());
  press(*nav);
  EXPECT_FALSE(container.read(keyboardShortcutsProvider).navigationShortcuts);
  EXPECT_EQ(findLabel(*shell, "Sí: 1: Líneas, 2: Teclado, 3: Agenda, 4: Llamadas, 5: Ajustes"),
            nullptr)
      << "the row tells it is off";
  // Pressed while the settings are on view: a shortcut still bound would have gone to the lines.
  pressKey(*shell, GDK_KEY_1, GDK_CONTROL_MASK);
  settleAll();
  EXPECT_EQ(shell->currentSection(), AppSection::settings) << "Ctrl+1 is no longer bound";

  tap("Restablecer valores predeterminados");
  EXPECT_TRUE(container.read(keyboardShortcutsProvider).navigationShortcuts);
  // The same pointer as before the reset is read, so the row has to be updated in place and not
  // rebuilt.
  EXPECT_TRUE(nav->get_active()) << "the switch follows the reset";
  // The counterpart of the press above: with the shortcut back, the same key leaves the settings,
  // which shows that the key does reach the shell.
  pressKey(*shell, GDK_KEY_1, GDK_CONTROL_MASK);
  settleAll();
  EXPECT_EQ(shell->currentSection(), AppSection::lines);
}

TEST_F(SettingsSection, NotificationSettingsSwitchChannelsAndSendATest) {
  open(1280, 720);
  tap("Notificaciones del sistema");
  ASSERT_EQ(topTitle(), "Notificaciones del Sistema");
  EXPECT_NE(findLabel(*shell, "No hay servicio de notificaciones"), nullptr);
  EXPECT_EQ(findByName(*shell, "Abrir configuración del sistema"), nullptr)
      << "nothing to open without a service";
  writePng(window->window(), "settings_notifications_1280x720");

  auto* master = switchNamed("Permitir Notificaciones");
  auto* calls = switchNamed("Llamadas entrantes");
  ASSERT_NE(master, nullptr);
  ASSERT_NE(calls, nullptr);
  // The channel goes off before the master switch, so the two rows then differ: calls is stored as
  // off and registration as on. That makes it visible that the master switch disables the rows
  // without overwriting what they store.
  press(*calls);
  EXPECT_FALSE(VelkiraSystemNotifications::isChannelEnabled("incoming_call"));
  press(*master);
  EXPECT_FALSE(VelkiraSystemNotifications::globalEnabled());
  auto* registration = switchNamed("Estado de las líneas");
  ASSERT_NE(registration, nullptr);
  EXPECT_FALSE(calls->get_sensitive());
  EXPECT_TRUE(registration->get_active()) << "globally off, a row shows its stored preference";
  EXPECT_FALSE(calls->get_active());

  tap("Probar Notificación del Sistema");
  EXPECT_TRUE(desktop->shown.empty()) << "globally off, the test is not shown";
  // The toast now lies over the window's lower part: the switches are worked
  // from the keyboard, as an operator could.
  master->activate();
  settleAll();
  EXPECT_TRUE(calls->get_sensitive());
  // Switched on again because the test notification goes out on this very channel,
  // "incoming_call".
  calls->activate();
  settleAll();
  EXPECT_TRUE(calls->get_active());
  EXPECT_TRUE(VelkiraSystemNotifications::isChannelEnabled("incoming_call"));
  auto* screen = findFirst<VelkiraNotificationSettingsScreen>(*shell);
  ASSERT_NE(screen, nullptr);
  // Called directly and awaited, so the result is there on the next line without clicking under
  // the toast.
  awaitTask(screen->sendTestNotification());
  settleAll();
  // Exactly one: the earlier attempt, with everything off, was not kept back and delivered now.
  ASSERT_EQ(desktop->shown.size(), 1u);
  EXPECT_EQ(desktop->shown[0], "Notificación de Prueba|incoming_call|99999");

  // The desktop starts answering: re-checking updates the notice.
  desktop->status = VelkiraOsNotificationStatus::unknown;
  auto* notice = findFirst<VelkiraOsNotificationNotice>(*shell);
  ASSERT_NE(notice, nullptr);
  notice->check();
  settleAll();
  EXPECT_NE(findLabel(*shell, "Si no ves los avisos"), nullptr);
  auto* open = dynamic_cast<Gtk::Button*>(findByName(*shell, "Abrir configuración del sistema"));
  ASSERT_NE(open, nullptr);
  // The theme's text button: its class, and its label in the colour of any
  // other text button of the theme.
  EXPECT_TRUE(open->get_style_context()->has_class("velkira-text-button"));
  auto* openLabel = findLabel(*open, "Abrir configuración del sistema");
  ASSERT_NE(openLabel, nullptr);
  // A reference button built outside the app. It is put in a window, which is never shown, so that
  // its style is worked out as that of a widget in a real tree.
  Gtk::Window elsewhere;
  Gtk::Button textButton;
  Gtk::Label textLabel("Otro");
  applyButtonStyle(textButton, VelkiraButtonStyle::text);
  textButton.add(textLabel);
  elsewhere.add(textButton);
  // The colour for the state the label is in now, as the theme resolves it, written as text so
  // that a failure shows both values.
  auto inkOf = [](Gtk::Label& label) {
    auto style = label.get_style_context();
    return style->get_color(style->get_state()).to_string();
  };
  EXPECT_EQ(inkOf(*openLabel), inkOf(textLabel));
  // Keeps the check above from being empty: if all text had one colour, the two buttons would
  // match whatever their style.
  EXPECT_NE(inkOf(*openLabel), inkOf(*findLabel(*shell, "Si no ves los avisos")));
  writePng(window->window(), "settings_notifications_notice_1280x720");
}

// With no notification service on the bus the test notification cannot be
// seen: it says so, not that it was sent or silenced.
TEST_F(SettingsSection, TheTestNotificationWithoutAServiceSaysThereIsNone) {
  const std::string none =
      "No hay servicio de notificaciones en este escritorio: la prueba no se puede mostrar.";
  // Two statuses with opposite outcomes on the same steps. The stub accepts the notification in
  // both cases, so its answer cannot be what tells them apart; only the status differs.
  for (auto status :
       {VelkiraOsNotificationStatus::noService, VelkiraOsNotificationStatus::unknown}) {
    SCOPED_TRACE(toString(status));
    desktop->status = status;
    open(1280, 720);
    tap("Notificaciones del sistema");
    auto* screen = findFirst<VelkiraNotificationSettingsScreen>(*shell);
    ASSERT_NE(screen, nullptr);
    awaitTask(screen->sendTestNotification());
    settleAll();
    const bool noService = status == VelkiraOsNotificationStatus::noService;
    // One text must be there and the other not: without a service the first is found and the
    // second is absent, with an unknown status it is the reverse.
    EXPECT_EQ(findLabel(*shell, none) != nullptr, noService);
    EXPECT_EQ(findLabel(*shell, "Notificación de prueba enviada.") != nullptr, !noService);
    EXPECT_EQ(findLabel(*shell, "La notificación fue silenciada por tus preferencias actuales."),
              nullptr);
    // Shell before window, as in TearDown, so that the next round's open() starts with neither.
    shell.reset();
    window.reset();
  }
}

// The About card and the diagnostic report name the same version: the one
// the configuration gives (the shipped one is 1.10.0).
TEST_F(SettingsSection, TheAboutCardAndTheDiagnosticReportNameTheSameVersion) {
  // Read from the source tree, apart from the configuration published below. The version stands in
  // two places of the file and both must agree.
  std::ifstream shipped(sourceDir() + "/assets/config/tavrin_config.json");
  const auto json = VelkiraJson::parse(shipped);
  EXPECT_EQ(json["app"]["branding"]["versionText"], "1.10.0");
  EXPECT_EQ(json["app"]["version"], "1.10.0");

  // A version different from the shipped one, so a card or report with a fixed text, or one
  // reading the shipped file, would fail.
  VelkiraConfig config = VelkiraConfig::defaults();
  config.branding.versionText = "2.4.0";
  // Published before open(), so that the About card is built with it; the report is built
  // afterwards from the same published configuration.
  VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(config));
  open(1280, 720);
  EXPECT_NE(findLabel(*shell, "Tavrin Diduzav 2.4.0"), nullptr);
  EXPECT_EQ(findLabel(*shell, "Tavrin Diduzav 1.10.0"), nullptr);
  // The line breaks on both sides make it a whole line, so "2.4.0" cannot match as part of a
  // longer value.
  EXPECT_THAT(buildDiagnosticReport({}, std::nullopt, false, {}, {}),
              ::testing::HasSubstr("\nVersión: 2.4.0\n"));
  // The published configuration is not part of the fixture and TearDown does not restore it, so
  // the defaults are put back here. The checks above are not fatal, so this line is reached even
  // when one fails.
  VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(VelkiraConfig::defaults()));
}

// Every screen a settings tile opens, and the sheets and questions those
// screens open in turn, at the operator's three window sizes: each is opened
// as the operator opens it, shows a control only it has, is drawn and passes
// the layout check (in writePng), and is closed again.
TEST_F(SettingsSection, EveryScreenItsTilesOpenAtTheOperatorsSizes) {
  auto keyring = std::make_shared<MemorySecretStore>();
  useKeyringOnly(container, keyring);
  useTrayWithHost();
  // A central with a line (it cannot be deleted) and one without.
  testing_support::saveTwoCentrals(container);
  SipAccount line;
  line.id = "acc-1";
  line.username = "201";
  line.label = "Recepción";
  // Ties the line to the central "pbx-1", which therefore cannot be deleted. The path to the
  // delete question goes through "Sucursal" for that reason.
  awaitTask(container.notifier(accountsProvider).save(line, std::string("pbx-1"), "clave", true));
  auto& library = container.notifier(greetingsProvider);
  awaitTask(library.save(Greeting{"gr-1", "Fuera de horario", audioDir() + "/grabaciones/1.wav",
                                  std::chrono::seconds(7)}));
  awaitTask(library.save(
      Greeting{"gr-2", "Feriado", audioDir() + "/grabaciones/2.wav", std::chrono::seconds(12)}));
  // "Vincha" is also the name the profile paths below tap, so it has to match them.
  awaitTask(container.notifier(audioSettingsProvider)
                .saveProfile({"ap-1", "Vincha", DeviceChoice{"pa:mic", "Micrófono de la vincha"},
                              DeviceChoice{"pa:hs", "Auriculares de la vincha"}, std::nullopt}));
  // Lets the saves reach everything that follows them before the first shell is built.
  settleApp();

  // Taps each name in turn, as the operator would, scrolling to it first.
  const auto taps = [this](std::vector<std::string> names) {
    // The names are copied into the returned function, which runs much later, once per window
    // size. Unlike tap() it searches from the window, so a path can go on into a dialog. A failed
    // assertion ends only this path; the control check after it then fails as well.
    return [this, names] {
      for (const std::string& name : names) {
        Gtk::Widget* w = findByName(window->window(), name);
        ASSERT_NE(w, nullptr) << name << " not shown; shown: " << shownNames(window->window());
        scrollTo(*w);
        click(*w);
        settleAll();
      }
    };
  };
  // Every path starts at the settings screen, so paths through the same screen repeat its tile:
  // "central-delete-question" taps the tile, the central and then the delete button.
  const struct {
    const char* picture;
    std::function<void()> open;
    const char* control;  // shown by this screen alone
  } screens[] = {
      {"centrals", taps({"Centrales"}), "Agregar central"},
      {"central-new", taps({"Centrales", "Agregar central"}), "Transporte"},
      {"central-edit", taps({"Centrales", "Sucursal"}), "Códigos de esta central"},
      {"central-delete-question", taps({"Centrales", "Sucursal", "Borrar central"}), "Sí, borrar"},
      {"greetings", taps({"Grabaciones del contestador"}), "Nueva grabación"},
      {"greeting-new", taps({"Grabaciones del contestador", "Nueva grabación"}), "Grabar"},
      {"greeting-recording", taps({"Grabaciones del contestador", "Nueva grabación", "Grabar"}),
       "Detener"},
      {"greeting-edit", taps({"Grabaciones del contestador", "Feriado"}), "Volver a grabar"},
      {"greeting-delete-question", taps({"Grabaciones del contestador", "Borrar"}), "Sí, borrar"},
      {"audio-profiles", taps({"Perfiles de audio y timbres"}), "Nuevo perfil"},
      {"audio-profile-new", taps({"Perfiles de audio y timbres", "Nuevo perfil"}),
       "Grabar una prueba con este micrófono"},
      {"audio-profile-edit", taps({"Perfiles de audio y timbres", "Vincha"}), "Borrar perfil"},
      {"audio-profile-delete-question",
       taps({"Perfiles de audio y timbres", "Vincha", "Borrar perfil"}), "Sí, borrar"},
      {"app-status", taps({"Estado de la app"}), "Volver a revisar"},
      {"diagnostic-log", taps({"Estado de la app", "Ver log"}), "Copiar"},
      {"window-group",
       [this] {
         // Opens nothing: the group stands on the settings screen itself and is only scrolled into
         // view, so the stack stays at its root.
         Gtk::Label* heading = findLabel(*shell, "VENTANA");
         ASSERT_NE(heading, nullptr);
         scrollTo(*heading);
       },
       "Al minimizar, ir a la bandeja"},
  };
  // The data above is saved once and stays in the container; only window and shell are built anew
  // for each size.
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    open(w, h);
    for (const auto& screen : screens) {
      SCOPED_TRACE(std::string(screen.picture) + " at " + size);
      screen.open();
      Gtk::Widget* control = findByName(window->window(), screen.control);
      EXPECT_NE(control, nullptr) << screen.control
                                  << " not shown; shown: " << shownNames(window->window());
      writePng(window->window(), "settings-" + std::string(screen.picture) + "-" + size);
      // Closed as the operator leaves it: a question dismissed, the stack
      // back at its root.
      while (auto* layer = findFirst<VelkiraModalLayer>(window->window(), true)) {
        // Asserted because the loop ends only when no layer is left: one that refused to close
        // would be found again forever.
        ASSERT_TRUE(VelkiraModal::dismissFrom(layer->surface()));
        settleAll();
      }
      // Only after the layers are gone, so that no question is left lying over the settings screen
      // for the next path.
      stack()->popToRoot();
      settleAll();
      EXPECT_EQ(topTitle(), "Ajustes");
    }
    shell.reset();
    window.reset();
  }
}

// The same screens with nothing saved and no tray, so the settings are drawn in their empty state:
// three pictures at each of three sizes, nine in all. There are no text checks here; what can fail
// is a missing tile or the layout check in writePng.
TEST_F(SettingsSection, Pictures) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    SCOPED_TRACE(w);
    open(w, h);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    writePng(window->window(), "settings_" + size);
    tap("Atajos de teclado");
    writePng(window->window(), "settings_shortcuts_" + size);
    // Back to the root, or the next tile would not be on view to tap.
    stack()->popToRoot();
    settleAll();
    tap("Notificaciones del sistema");
    writePng(window->window(), "settings_notifications_" + size);
    shell.reset();
    window.reset();
  }
}

}  // namespace
}  // namespace tavrin
