#pragma once
// The real program at a desk of its own, for the tests that work it by real
// keys: a window manager, the accessibility session, the shared sound server
// and a kamailio, with the given lines stored and registered there, and the
// program's window holding the X focus for the test's key presses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/e2e/seeded_program.h"
#include "tests/support/e2e/x_input.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

namespace testing_support {

struct ProgramAtTheDesk : ::testing::Test {
  // Skips without a display; a fatal failure when any part does not come up
  // (callers return on HasFatalFailure() or IsSkipped()).
  void startWith(const std::vector<std::string>& lines) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // A desktop of its own first: the accessibility session and the program
    // run there.
    ASSERT_TRUE(DesktopWindowManager::shared().running()) << DesktopWindowManager::shared().log();
    AccessibilitySession::shared();
    ASSERT_TRUE(media_test::SharedPulse::server().waitReady())
        << media_test::SharedPulse::server().log();
    ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
    storeLines(env, kamailio, lines);
    program = std::make_unique<SeededProgram>(env);
    ASSERT_TRUE(program->app) << program->process->output();
    ASSERT_TRUE(waitUntil([&] { return boundLines(kamailio, lines) == int(lines.size()); }, 30000,
                          200))
        << kamailio.rpc("ul.dump") << program->process->output();
    input = std::make_unique<XInput>();
    ASSERT_TRUE(*input) << "no XTEST on this display";
    ASSERT_TRUE(input->focusWindowOf(program->process->pid())) << program->process->output();
    at = "127.0.0.1:" + std::to_string(kamailio.port());
  }
  void TearDown() override {
    if (!program) return;
    EXPECT_TRUE(program->process->running()) << program->process->output();
    program->process->stop(6000);
  }

  Kamailio kamailio{"secreto"};
  StorageTestEnv env;
  std::unique_ptr<SeededProgram> program;
  std::unique_ptr<XInput> input;  // on the test's own desktop
  std::string at;                 // kamailio's address, "127.0.0.1:<port>"
};

}  // namespace testing_support
