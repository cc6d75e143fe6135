// One program per data directory: a second start on the data a running
// program holds ends at once (status 0) without registering anything, the
// PBX keeps one contact per line, and the first program runs on with its
// window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui/x11_windows.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace {

using namespace testing_support;

class SingleInstance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY")) AccessibilitySession::shared();
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(kamailio.waitReady());
    storeLines(env, kamailio, users);
  }

  const std::vector<std::string> users = {"ana", "beto"};
  Kamailio kamailio{"secreto"};
  StorageTestEnv env;
};

TEST_F(SingleInstance, ASecondStartOnTheSameDataEndsAndEveryLineKeepsOneContact) {
  SeededProgram first(env, "first.log");
  ASSERT_TRUE(first.app) << first.process->output();
  ASSERT_TRUE(waitUntil(
      [&] { return !first.process->running() || boundLines(kamailio, users) == 2; }, 30000, 200))
      << kamailio.rpc("ul.dump");
  ASSERT_TRUE(waitUntil(
      [&] { return !closableWindowsOf(first.process->pid()).empty(); }, 10000, 100));

  // A double click on the launcher: the same program on the same data.
  PeerProcess second({bundleDir() + "/tavrin_connect"}, env.home.root().string(), "second.log",
                     AccessibilitySession::shared().environment());
  EXPECT_EQ(second.waitExit(15000), 0) << second.output();
  EXPECT_NE(second.output().find("ya está abierto"), std::string::npos) << second.output();

  // Long enough for a second program's REGISTERs to have reached the PBX.
  waitUntil([] { return false; }, 3000, 200);
  EXPECT_EQ(boundLines(kamailio, users), 2) << "one contact per line\n" << kamailio.rpc("ul.dump");
  EXPECT_TRUE(first.process->running()) << first.process->output();
  EXPECT_FALSE(closableWindowsOf(first.process->pid()).empty()) << "the first window stays";
}

}  // namespace
