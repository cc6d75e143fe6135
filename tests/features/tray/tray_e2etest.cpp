// The real program with lines at a local kamailio, on a private session bus
// with a stand-in tray: the icon registers and tells the lines, closing the
// window hides it while the icon is shown, a click on the icon brings it
// back, and "Salir de Tavrin Diduzav" un-registers every line before the
// program ends with status 0. Without a tray on the bus, closing the window
// quits as usual. A tray that goes away while the window is in it (a panel
// that crashes or restarts) gives the window back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/features/tray/data/tray_setting_notifier.h"
#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/e2e/status_notifier_host.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/support/ui/x11_windows.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace {

using namespace testing_support;

class TrayProgramTest : public ::testing::Test {
 protected:
  // The accessibility bus keeps its socket under the HOME it starts with:
  // start it before a test's StorageTestEnv points HOME at a directory that
  // goes with that test.
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY")) AccessibilitySession::shared();
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(kamailio.waitReady());
    storeLines(env, kamailio, users);
  }
  int bindings() { return boundLines(kamailio, users); }
  // The program up with every line registered and its window on screen.
  void waitUp(SeededProgram& program) {
    ASSERT_TRUE(program.app) << program.process->output();
    ASSERT_TRUE(
        waitUntil([&] { return !program.process->running() || bindings() == 3; }, 30000, 200))
        << kamailio.rpc("ul.dump") << program.process->output();
    ASSERT_TRUE(
        waitUntil([&] { return !closableWindowsOf(program.process->pid()).empty(); }, 10000, 100));
  }

  const std::vector<std::string> users = {"ana", "beto", "caro"};
  Kamailio kamailio{"secreto"};
  StorageTestEnv env;
};

TEST_F(TrayProgramTest, TheIconHidesAndShowsTheWindowAndItsQuitUnregistersEveryLine) {
  StatusNotifierHost tray(AccessibilitySession::shared().busAddress());
  ASSERT_TRUE(tray.owned());
  SeededProgram program(env);
  waitUp(program);
  const pid_t pid = program.process->pid();

  auto item = tray.waitForItem();
  ASSERT_TRUE(item) << program.process->output();
  EXPECT_TRUE(tray.waitForToolTip(*item, "Tavrin Diduzav · 3 de 3 líneas registradas"))
      << tray.toolTip(*item).value_or(StatusNotifierToolTip{}).title;
  EXPECT_EQ(tray.menuLabels(*item),
            (std::vector<std::string>{"Mostrar Tavrin Diduzav", "---", "3 de 3 líneas registradas",
                                      "---", "Salir de Tavrin Diduzav"}));

  // Close-to-tray is on at first and the icon is shown: the window hides.
  ASSERT_EQ(closeWindowsOf(pid), 1);
  ASSERT_TRUE(waitUntil([&] { return closableWindowsOf(pid).empty(); }, 5000, 50));
  EXPECT_TRUE(program.process->running());
  EXPECT_EQ(bindings(), 3) << "the lines stay registered while the window is hidden";

  // A click on the icon brings it back.
  ASSERT_TRUE(tray.activate(*item));
  EXPECT_TRUE(waitUntil([&] { return !closableWindowsOf(pid).empty(); }, 5000, 50));

  ASSERT_TRUE(tray.clickMenuItem(*item, "Salir de Tavrin Diduzav"));
  // The program's own bound is 4 s; the rest is the process ending.
  EXPECT_EQ(program.process->waitExit(8000), 0) << program.process->output();
  EXPECT_EQ(bindings(), 0) << kamailio.rpc("ul.dump") << program.process->output();
  EXPECT_TRUE(tray.waitForNoItem());
}

// The settings' window group is there only while the desktop's watcher says a
// tray (a host) is there; a watcher alone is no tray, and then closing the
// window quits.
TEST_F(TrayProgramTest, TheWindowGroupShowsOnlyWithATrayHost) {
  for (const bool host : {true, false}) {
    SCOPED_TRACE(host ? "watcher and host" : "watcher without a host");
    StatusNotifierHost tray(AccessibilitySession::shared().busAddress(), host);
    ASSERT_TRUE(tray.owned());
    SeededProgram program(env, host ? "with_host.log" : "without_host.log");
    waitUp(program);
    const AccessibleNode& app = program.app;
    auto settings = app.waitFor("Ajustes", "push button", 10000);
    ASSERT_TRUE(settings && settings->activate()) << accessibleTree(app);
    ASSERT_TRUE(app.waitFor("Cuentas SIP", "push button", 10000)) << accessibleTree(app);
    // The group lies below the screen's fold: shown by the program, not on screen.
    auto windowGroup = [&] {
      app.findFresh("VENTANA", "label");
      auto label = app.find("VENTANA", "label", false);
      return label && label->visible();
    };
    if (host) {
      EXPECT_TRUE(waitUntil(windowGroup, 10000, 100)) << accessibleTree(app);
      ASSERT_TRUE(tray.waitForItem());
      ASSERT_TRUE(tray.clickMenuItem(*tray.waitForItem(), "Salir de Tavrin Diduzav"));
    } else {
      EXPECT_FALSE(windowGroup()) << "no tray, no window group";
      EXPECT_TRUE(tray.items().empty()) << "no icon for a tray that is not there";
      ASSERT_EQ(closeWindowsOf(program.process->pid()), 1);
    }
    EXPECT_EQ(program.process->waitExit(8000), 0) << program.process->output();
  }
}

// The watcher leaves the bus while the window is in the tray, once closed
// into it and once minimized into it: both times the window is on screen
// again within a few seconds, since no icon is left to bring it back. A
// tray that comes back gets the icon again and the window goes into it
// again; with no tray left, closing the window ends the program although
// close-to-tray is on.
TEST_F(TrayProgramTest, AWindowInTheTrayComesBackWhenTheTrayGoesAway) {
  {
    auto minimizeToTray = tavrin::TraySettingNotifier::create(tavrin::kMinimizeToTrayKey, false);
    awaitTask(minimizeToTray->set(true));
    StorageTestEnv::settle();
  }
  const std::string bus = AccessibilitySession::shared().busAddress();
  auto tray = std::make_unique<StatusNotifierHost>(bus);
  ASSERT_TRUE(tray->owned());
  SeededProgram program(env);
  waitUp(program);
  const pid_t pid = program.process->pid();
  auto onScreen = [&] { return !closableWindowsOf(pid).empty(); };
  // The icon is in the tray, and the window may go there, once the program
  // has heard that a host is there: its icon asks after its registration,
  // and its watch of the tray asks too.
  auto iconShown = [&](StatusNotifierHost& host) -> std::optional<StatusNotifierItemRef> {
    auto item = host.waitForItem();
    if (!item || !waitUntil([&] { return host.hostQuestions() >= 2; }, 5000, 20)) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return item;
  };
  ASSERT_TRUE(iconShown(*tray)) << program.process->output();

  ASSERT_EQ(closeWindowsOf(pid), 1);
  ASSERT_TRUE(waitUntil([&] { return !onScreen(); }, 5000, 50)) << "closed into the tray";
  tray.reset();  // the panel is gone, and its watcher with it
  EXPECT_TRUE(waitUntil(onScreen, 5000, 50))
      << "the window is still hidden with no tray to bring it back" << program.process->output();
  ASSERT_TRUE(program.process->running());

  tray = std::make_unique<StatusNotifierHost>(bus);
  auto item = iconShown(*tray);
  ASSERT_TRUE(item) << "the icon registers with the tray that came back";
  // The window goes into this tray as into the first.
  ASSERT_EQ(closeWindowsOf(pid), 1);
  ASSERT_TRUE(waitUntil([&] { return !onScreen(); }, 5000, 50));
  ASSERT_TRUE(tray->activate(*item));
  ASSERT_TRUE(waitUntil(onScreen, 5000, 50));

  ASSERT_TRUE(minimizeWindowOf(pid));
  ASSERT_TRUE(waitUntil([&] { return !onScreen(); }, 5000, 50));
  // Time for the program to take the minimize into the tray.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tray.reset();
  EXPECT_TRUE(waitUntil(onScreen, 5000, 50))
      << "the window minimized into the tray is still hidden" << program.process->output();

  // No tray now: the close is the program's end (the program hears the
  // tray go as it shows the window; a moment for the native shell to hear it).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(closeWindowsOf(pid), 1);
  EXPECT_EQ(program.process->waitExit(8000), 0) << program.process->output();
  EXPECT_EQ(bindings(), 0) << kamailio.rpc("ul.dump");
}

TEST_F(TrayProgramTest, WithoutATrayClosingTheWindowQuits) {
  SeededProgram program(env);
  waitUp(program);
  // Close-to-tray is on, but nothing could bring a hidden window back.
  ASSERT_EQ(closeWindowsOf(program.process->pid()), 1);
  EXPECT_EQ(program.process->waitExit(8000), 0) << program.process->output();
}

}  // namespace
