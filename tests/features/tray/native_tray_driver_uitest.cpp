// The tray as the desktop sees it: the program's services on the fake
// engine with the real driver, its icon on a private session bus with a
// stand-in tray, and a real window. What the tray reads (tooltip, menu,
// icon), what its clicks do to the window, close-to-tray told to the native
// shell only while the icon is really shown, minimize-to-tray, and quit.
#include "src/features/tray/data/native_tray_driver_io.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/channel/method_channel.h"
#include "platform/tray/gtk_tray_window.h"
#include "platform/view/app_binding.h"
#include "platform/view/app_host.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/tray/data/tray_setting_notifier.h"
#include "src/features/tray/presentation/tray_service.h"
#include "tests/support/app_container.h"
#include "tests/support/e2e/status_notifier_host.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/x11_windows.h"
#include "tests/velkira/notifications/fake_notification_server.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using namespace testing_support;

// The native shell's side of "tavrin/window": it keeps the close-to-tray
// flag and implements nothing else; or it fails every call, or answers none.
struct FakeNativeShell {
  enum class Answer { take, fail, none };
  explicit FakeNativeShell(std::shared_ptr<platform::BinaryMessenger> m)
      : messenger(std::move(m)), channel(messenger, kWindowChannel) {
    channel.setMethodCallHandler(
        [this](const platform::MethodCall& call, platform::MethodResult r) {
          if (answer == Answer::fail) {
            r.error("broken", "the shell failed");
            return;
          }
          if (answer == Answer::none) {
            r.notImplemented();
            return;
          }
          if (call.method == "setCloseToTray") {
            if (const bool* on = call.arguments.getIf<bool>()) {
              closeToTray.push_back(*on);
              r.success();
              return;
            }
          }
          r.notImplemented();
        });
  }
  bool flag() const { return !closeToTray.empty() && closeToTray.back(); }

  std::shared_ptr<platform::BinaryMessenger> messenger;
  platform::MethodChannel channel;
  std::vector<bool> closeToTray;
  Answer answer = Answer::take;
};

// The program's view as the application reaches it: it counts the requests
// to end the program.
class ExitCountingHost : public platform::AppHost {
 public:
  const std::vector<std::string>& entryArguments() const override { return arguments_; }
  std::shared_ptr<platform::BinaryMessenger> messenger() override { return messenger_; }
  std::string assetsPath() const override { return testing_support::sourceDir(); }
  void setRoot(Gtk::Widget*) override {}
  void reportStartupFailure(const std::string&) override {}
  void requestAppExit() override { ++exitRequests; }
  int exitRequests = 0;

 private:
  std::vector<std::string> arguments_;
  std::shared_ptr<platform::BinaryMessenger> messenger_ = platform::BinaryMessenger::create();
};

class NativeTrayDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    windowPtr = std::make_unique<Gtk::Window>();
    kit = std::make_shared<platform::GtkTrayWindow>(window().gobj());
    window().set_default_size(400, 300);
    window().show();
    fresh();
  }
  void TearDown() override {
    end();
    kit.reset();
    windowPtr.reset();
  }
  // A new run of the program's services: a new container on a new engine.
  void fresh() {
    end();
    engine = std::make_shared<FakeSipEngine>();
    owned = std::make_unique<platform::state::Container>();
    useEngine(c(), engine);
    useKeyringOnly(c(), std::make_shared<MemorySecretStore>());
    c().overrideWith(trayDriverProvider, [this](platform::state::Ref& ref) {
      auto made = std::make_shared<NativeTrayDriver>(
          kit, shell.messenger,
          NativeTrayDriver::Options{bus.address(), testing_support::sourceDir()});
      driver = made.get();
      ref.onDispose([made] { made->dispose(); });
      return std::shared_ptr<TrayDriver>(made);
    });
    // The desktop's tray as the stand-in on the private bus tells it.
    c().overrideWith(trayHostProvider, [this](platform::state::Ref&) {
      return TrayHostNotifier::create(bus.address());
    });
    if (!realQuit) {
      c().overrideWith(trayQuitProvider, [this](platform::state::Ref&) {
        return std::function<void()>([this] { kit->requestClose(); });
      });
    }
  }
  void end() {
    if (!owned) return;
    owned->dispose();
    settleApp();
    owned.reset();
    driver = nullptr;
  }
  platform::state::Container& c() { return *owned; }
  Gtk::Window& window() { return *windowPtr; }

  void importLines(std::vector<SipAccountModel> lines) {
    auto imported = c().notifier(accountsProvider).import(std::move(lines), {}, false);
    ASSERT_TRUE(awaitTask(imported).isSuccess());
    settleApp();
  }
  // The services as the program starts them: the call state first; the tray
  // service once the desktop's tray has answered.
  void startTray() {
    c().read(sipControllerProvider);
    c().read(trayServiceProvider);
    settleApp();
  }
  bool windowShown() { return window().get_visible(); }
  // The window's close button: true when something kept the window.
  bool closeRequest() {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(window().get_window()->gobj()));
    gboolean kept = FALSE;
    g_signal_emit_by_name(window().gobj(), "delete-event", event, &kept);
    gdk_event_free(event);
    return kept == TRUE;
  }
  // Shown, mapped and not minimized.
  bool onScreen() {
    GdkWindow* w = window().get_window()->gobj();
    return windowShown() && gdk_window_is_viewable(w) &&
           (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED) == 0;
  }

  PrivateSessionBus bus;
  StorageTestEnv env;
  FakeNativeShell shell{platform::BinaryMessenger::create()};
  std::unique_ptr<Gtk::Window> windowPtr;
  std::shared_ptr<platform::GtkTrayWindow> kit;
  std::shared_ptr<FakeSipEngine> engine;
  std::unique_ptr<platform::state::Container> owned;
  NativeTrayDriver* driver = nullptr;
  bool realQuit = false;  // "Salir" as the program has it, not the window's close
};

// What the tray reads follows the lines and the ringing calls.
TEST_F(NativeTrayDriverTest, TooltipMenuAndIconFollowLinesAndRingingCalls) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> registered;
    int ringing;
    std::string tooltip;
    std::vector<std::string> menu;
    std::string icon;
  };
  const std::string show = "Mostrar Tavrin Diduzav", quit = "Salir de Tavrin Diduzav";
  const std::vector<Case> cases = {
      {"no line",
       {},
       {},
       0,
       "Tavrin Diduzav · Sin líneas",
       {show, "---", "Sin líneas", "---", quit},
       "tray_color"},
      {"one line, registered",
       {"a"},
       {"a"},
       0,
       "Tavrin Diduzav · 1 de 1 línea registrada",
       {show, "---", "1 de 1 línea registrada", "---", quit},
       "tray_color"},
      {"two lines, none registered",
       {"a", "b"},
       {},
       0,
       "Tavrin Diduzav · 0 de 2 líneas registradas",
       {show, "---", "0 de 2 líneas registradas", "---", quit},
       "tray_color"},
      {"five calls ringing: three entries, the oldest",
       {"a", "b"},
       {"a", "b"},
       5,
       "Tavrin Diduzav · 2 de 2 líneas registradas · sonando 5 llamadas",
       {show, "---", "2 de 2 líneas registradas", "Sonando: Llamante 1 en u-a@pbx",
        "Sonando: Llamante 2 en u-a@pbx", "Sonando: Llamante 3 en u-a@pbx", "---", quit},
       "tray_color_ringing"},
  };
  StatusNotifierHost tray(bus.address());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    std::vector<SipAccountModel> lines;
    for (const auto& id : c.lines) lines.push_back(lineModel(id));
    if (!lines.empty()) importLines(lines);
    startTray();
    for (const auto& id : c.registered)
      engine->setRegistration(id, RegistrationState::registered());
    for (int n = 1; n <= c.ringing; ++n) {
      engine->incomingCall("a", "sip:" + std::to_string(200 + n) + "@pbx",
                           "Llamante " + std::to_string(n));
    }
    settleApp();
    ASSERT_TRUE(StatusNotifierHost::waitUntil(
        [&] {
          auto items = tray.items();
          return !items.empty() && items.back().busName == driver->busName();
        },
        10000));
    const auto item = tray.items().back();
    EXPECT_TRUE(tray.waitForToolTip(item, c.tooltip))
        << tray.toolTip(item).value_or(StatusNotifierToolTip{}).title;
    EXPECT_EQ(tray.menuLabels(item), c.menu);
    EXPECT_EQ(tray.stringProperty(item, "IconName"), c.icon);
    EXPECT_EQ(tray.stringProperty(item, "Status"), c.ringing ? "NeedsAttention" : "Active");
  }
  const auto item = tray.items().back();
  GVariant* pixmaps = tray.property(item, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  EXPECT_EQ(g_variant_n_children(pixmaps), 1u) << "the image from the assets";
  g_variant_unref(pixmaps);
}

TEST_F(NativeTrayDriverTest, ActivateAndShowBringAHiddenWindowBack) {
  StatusNotifierHost tray(bus.address());
  startTray();
  auto item = tray.waitForItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(runUntil([&] { return driver->iconShown(); }));

  window().hide();
  ASSERT_TRUE(tray.activate(*item));
  EXPECT_TRUE(runUntil([&] { return windowShown(); })) << "a click on the icon";

  window().hide();
  ASSERT_TRUE(tray.clickMenuItem(*item, "Mostrar Tavrin Diduzav"));
  EXPECT_TRUE(runUntil([&] { return windowShown(); })) << "Mostrar Tavrin Diduzav";
}

// The native shell hides the window on a close while its flag is on: the
// flag is on only while a tray shows the icon, whatever the setting says.
TEST_F(NativeTrayDriverTest, CloseToTrayHoldsOnlyWhileTheIconIsShown) {
  startTray();
  ASSERT_TRUE(c().read(closeToTrayProvider));
  runFor(200);
  EXPECT_FALSE(driver->iconShown()) << "no tray on the desktop";
  EXPECT_FALSE(shell.flag()) << "the shell must let the window close";
  EXPECT_FALSE(closeRequest()) << "the close goes on";

  {
    StatusNotifierHost tray(bus.address());
    ASSERT_TRUE(runUntil([&] { return driver->iconShown() && shell.flag(); }))
        << "a tray appears: closing hides the window";
    EXPECT_TRUE(closeRequest());
    EXPECT_FALSE(windowShown());
    window().show();

    awaitTask(c().notifier(closeToTrayProvider).set(false));
    ASSERT_TRUE(runUntil([&] { return !shell.flag(); })) << "the setting off";
    EXPECT_FALSE(closeRequest());
    awaitTask(c().notifier(closeToTrayProvider).set(true));
    ASSERT_TRUE(runUntil([&] { return shell.flag(); }));
  }
  ASSERT_TRUE(runUntil([&] { return !driver->iconShown() && !shell.flag(); }))
      << "the tray goes away: closing quits again";
  EXPECT_FALSE(closeRequest());
}

TEST_F(NativeTrayDriverTest, MinimizeToTrayHidesTheWindowOnlyWhenOn) {
  auto minimized = [&] {
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(window().get_window()->gobj()));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = GDK_WINDOW_STATE_ICONIFIED;
    gboolean handled = FALSE;
    g_signal_emit_by_name(window().gobj(), "window-state-event", event, &handled);
    gdk_event_free(event);
    settleApp();
  };
  StatusNotifierHost tray(bus.address());
  startTray();
  auto item = tray.waitForItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(runUntil([&] { return driver->iconShown(); }));

  minimized();
  EXPECT_TRUE(windowShown()) << "minimize-to-tray is off at first";
  awaitTask(c().notifier(minimizeToTrayProvider).set(true));
  settleApp();
  minimized();
  EXPECT_FALSE(windowShown()) << "minimize-to-tray on: the window goes to the tray";
  ASSERT_TRUE(tray.activate(*item));
  EXPECT_TRUE(runUntil([&] { return windowShown(); }));
}

// A real minimize, as the window manager does it (the window unmapped from
// outside), hides the window into the tray; one click on the icon brings it
// back, mapped and not minimized, and it stays; again after a second round.
TEST_F(NativeTrayDriverTest, OneClickOnTheIconBringsBackAWindowMinimizedToTheTray) {
  StatusNotifierHost tray(bus.address());
  startTray();
  auto item = tray.waitForItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(runUntil([&] { return driver->iconShown(); }));
  awaitTask(c().notifier(minimizeToTrayProvider).set(true));
  settleApp();
  GdkWindow* gdkWindow = window().get_window()->gobj();
  auto minimized = [&] {
    return (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  };
  auto onScreen = [&] {
    return windowShown() && gdk_window_is_viewable(gdkWindow) && !minimized();
  };
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(runUntil(onScreen)) << "the window is on screen to begin with";
    ASSERT_TRUE(minimizeAsWindowManager(gdkWindow));
    ASSERT_TRUE(runUntil([&] { return !windowShown(); })) << "minimized into the tray";
    runFor(100);
    ASSERT_TRUE(tray.activate(*item));
    EXPECT_TRUE(runUntil(onScreen)) << "one click brings it back";
    runFor(300);
    EXPECT_TRUE(onScreen()) << "and it stays: shown, mapped, not minimized";
  }
}

// The desktop's tray goes while the window is in it, as a panel that crashes
// (its watcher leaves the bus) or one that stops behind a watcher that stays:
// the window is back on screen, and with no tray a close is not kept.
TEST_F(NativeTrayDriverTest, AWindowInTheTrayIsBackOnScreenWhenTheTrayGoes) {
  struct Case {
    const char* what;
    bool minimized;      // else closed
    bool watcherLeaves;  // else the host stops behind the watcher
  };
  const std::vector<Case> cases = {
      {"closed into the tray, the watcher leaves the bus", false, true},
      {"closed into the tray, the host stops", false, false},
      {"minimized into the tray, the watcher leaves the bus", true, true},
      {"minimized into the tray, the host stops", true, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    fresh();
    window().show();
    ASSERT_TRUE(runUntil([&] { return onScreen(); }));
    auto tray = std::make_unique<StatusNotifierHost>(bus.address());
    startTray();
    awaitTask(c().notifier(minimizeToTrayProvider).set(t.minimized));
    ASSERT_TRUE(runUntil([&] { return driver->iconShown(); }));
    if (t.minimized) {
      ASSERT_TRUE(minimizeAsWindowManager(window().get_window()->gobj()));
    } else {
      ASSERT_TRUE(closeRequest());
    }
    ASSERT_TRUE(runUntil([&] { return !windowShown(); })) << "into the tray";
    runFor(100);

    if (t.watcherLeaves) {
      tray.reset();
    } else {
      tray->setHostRegistered(false);
    }
    EXPECT_TRUE(runUntil([&] { return onScreen(); })) << "the window is still off the screen";
    runFor(300);
    EXPECT_TRUE(onScreen()) << "and it stays";
    EXPECT_FALSE(driver->iconShown());
    EXPECT_FALSE(closeRequest()) << "no tray: the close goes on";
  }
}

// "Salir" turns close-to-tray off in the shell, then asks for the window's
// close, which with the flag off is the program's exit; the setting stays.
TEST_F(NativeTrayDriverTest, QuitTurnsCloseToTrayOffThenClosesTheWindow) {
  bool closeAsked = false;
  bool flagAtClose = true;
  window().signal_delete_event().connect(
      [&](GdkEventAny*) {
        closeAsked = true;
        flagAtClose = shell.flag();
        // The shell's answer while its flag is off: the program ends; here
        // the window stays for the test to look at.
        return true;
      },
      false);
  StatusNotifierHost tray(bus.address());
  startTray();
  auto item = tray.waitForItem();
  ASSERT_TRUE(item);
  ASSERT_TRUE(runUntil([&] { return shell.flag(); }));

  ASSERT_TRUE(tray.clickMenuItem(*item, "Salir de Tavrin Diduzav"));
  ASSERT_TRUE(runUntil([&] { return closeAsked; }));
  EXPECT_FALSE(flagAtClose) << "the shell was told before the close";
  EXPECT_TRUE(c().read(closeToTrayProvider)) << "the stored setting is unchanged";
}

// "Salir" ends the program itself, whatever became of turning close-to-tray
// off in the native shell: taken, failed, or not answered. The window is
// never only hidden.
TEST_F(NativeTrayDriverTest, QuitAsksTheProgramToEndWhateverTheShellAnswered) {
  using Answer = FakeNativeShell::Answer;
  for (Answer answer : {Answer::take, Answer::fail, Answer::none}) {
    SCOPED_TRACE(static_cast<int>(answer));
    realQuit = true;
    fresh();
    shell.answer = answer;
    ExitCountingHost host;
    platform::AppBinding::attach(&host);
    platform::AppBinding::ensureInitialized();
    window().show();
    {
      StatusNotifierHost tray(bus.address());
      startTray();
      auto item = tray.waitForItem();
      ASSERT_TRUE(item);
      ASSERT_TRUE(tray.clickMenuItem(*item, "Salir de Tavrin Diduzav"));
      EXPECT_TRUE(runUntil([&] { return host.exitRequests == 1; }))
          << "the program was not asked to end";
      EXPECT_TRUE(windowShown()) << "the window was not hidden in place of the exit";
    }
    end();
    platform::AppBinding::detach(&host);
  }
}

}  // namespace
}  // namespace tavrin
