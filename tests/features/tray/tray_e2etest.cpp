// The real program with lines at a local kamailio, on a private session bus
// with a stand-in tray: the icon registers and tells the lines, closing the
// window hides it while the icon is shown, a click on the icon brings it
// back, and "Salir de Tavrin Diduzav" un-registers every line before the
// program ends with status 0. Without a tray on the bus, closing the window
// quits as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

TEST_F(TrayProgramTest, WithoutATrayClosingTheWindowQuits) {
  SeededProgram program(env);
  waitUp(program);
  // Close-to-tray is on, but nothing could bring a hidden window back.
  ASSERT_EQ(closeWindowsOf(program.process->pid()), 1);
  EXPECT_EQ(program.process->waitExit(8000), 0) << program.process->output();
}

}  // namespace
