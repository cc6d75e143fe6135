// The real program, as the operator sees it: the splash first, then the
// dialer section; the sections through the footer, found and worked through
// the accessibility tree; pictures of the window at the two usual sizes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/test_paths.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/x11_windows.h"

namespace {

using namespace testing_support;

const std::string kProgram = testing_support::bundleDir() + "/tavrin_connect";

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    // The accessibility bus first; this process only photographs windows and
    // stays off that bus.
    AccessibilitySession::shared();
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(ensureUi());
  }
};

// The program's own directories in dir, and the accessibility bus.
std::vector<std::string> programEnvironment(const TempDir& dir) {
  std::vector<std::string> env = AccessibilitySession::shared().environment();
  for (auto& e : env) {
    for (const char* name : {"HOME=", "XDG_DATA_HOME=", "XDG_STATE_HOME="}) {
      if (e.rfind(name, 0) == 0) e = "UNUSED_" + e;
    }
  }
  env.push_back("HOME=" + dir.file("home"));
  env.push_back("XDG_DATA_HOME=" + dir.file("data"));
  env.push_back("XDG_STATE_HOME=" + dir.file("state"));
  return env;
}

TEST_F(MainWindowTest, TheSplashThenTheDialerAndTheSectionsThroughTheFooter) {
  AccessibilitySession& a11y = AccessibilitySession::shared();
  TempDir dir;
  PeerProcess program({kProgram}, dir.path(), "program.log", programEnvironment(dir));
  AccessibleNode app = a11y.waitForApplication(program.pid());
  ASSERT_TRUE(app) << program.output();

  // The splash names the program and what it is for.
  EXPECT_TRUE(app.waitFor("Softphone multilínea para operadores", "label", 10000))
      << program.output();
  // Then the dialer section: its pane, and the sections in the footer.
  ASSERT_TRUE(app.waitFor("Fijar panel en el espacio de trabajo (Cmd+\\)", "push button", 10000))
      << program.output() << accessibleTree(app);
  ASSERT_TRUE(app.waitFor("Teclado", "label", 5000));
  EXPECT_TRUE(waitUntil(
      [&] { return !app.findFresh("Softphone multilínea para operadores", "label"); }, 5000, 50))
      << "the splash is gone once the shell shows";
  // It leaves the tree as its fade-out starts; the picture waits for the fade.
  runFor(600);

  EXPECT_TRUE(screenshotWindowOf(program.pid(), artifactPath("program_1280x720.png")));

  auto lines = app.find("Líneas", "push button");
  ASSERT_TRUE(lines) << accessibleTree(app);
  ASSERT_TRUE(lines->activate());
  EXPECT_TRUE(app.waitFor("Líneas", "label", 5000)) << accessibleTree(app);

  ASSERT_TRUE(resizeWindowOf(program.pid(), 1920, 1080));
  runFor(800);
  EXPECT_TRUE(screenshotWindowOf(program.pid(), artifactPath("program_1920x1080.png")));

  EXPECT_TRUE(program.running()) << program.output();
  program.stop(6000);
}

}  // namespace
