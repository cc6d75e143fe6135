// The call desk of the real program, worked as an operator with assistive
// technology would: a caller through the local kamailio rings a stored line,
// the ringing card's "Atender" answers it (the caller gets its 200 OK), and the
// active card's "Colgar" ends it (the caller gets the BYE).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

namespace {

using namespace testing_support;
using call_test::sippPeer;
using call_test::sippReport;

// Whether the sipp peer has received a response with that status line start.
bool received(const Sipp& sipp, const std::string& status) {
  for (const std::string& m : engine_test::receivedMessages(sipp)) {
    const std::size_t first = m.find_first_not_of("\r\n ");
    if (first != std::string::npos && m.compare(first, status.size(), status) == 0) return true;
  }
  return false;
}

TEST(CallDeskEndToEnd, AnAnsweredCallerGetsItsOkAndTheHangUpItsBye) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  // The accessibility bus first, under the test process's own HOME, before
  // the temporary home below takes HOME over.
  AccessibilitySession::shared();
  ASSERT_TRUE(media_test::SharedPulse::server().waitReady())
      << media_test::SharedPulse::server().log();
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  StorageTestEnv env;
  storeLines(env, kamailio, {"ana"});
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  ASSERT_TRUE(waitUntil([&] { return boundLines(kamailio, {"ana"}) == 1; }, 30000, 200))
      << kamailio.rpc("ul.dump") << program.process->output();

  const std::string at = "127.0.0.1:" + std::to_string(kamailio.port());
  Sipp caller(sippPeer(
      "uac_call_waits_bye.xml",
      {{"ruri", "sip:ana@" + at}, {"to_uri", "sip:ana@127.0.0.1"}, {"caller", "llamante"}}, at));

  auto answer = program.app.waitFor("Atender", "push button", 15000);
  ASSERT_TRUE(answer) << sippReport(caller) << accessibleTree(program.app);
  EXPECT_FALSE(received(caller, "SIP/2.0 200")) << "nothing answers before the operator does";
  ASSERT_TRUE(answer->activate());
  ASSERT_TRUE(waitUntil([&] { return received(caller, "SIP/2.0 200"); }, 10000))
      << sippReport(caller) << program.process->output();

  // The active card takes the ringing card's place.
  auto hangUp = program.app.waitFor("Colgar", "push button", 10000);
  ASSERT_TRUE(hangUp) << accessibleTree(program.app);
  EXPECT_FALSE(program.app.findFresh("Atender", "push button")) << accessibleTree(program.app);
  ASSERT_TRUE(hangUp->activate());
  EXPECT_TRUE(call_test::finished(caller)) << program.process->output();
  EXPECT_EQ(engine_test::receivedRequests(caller, "BYE").size(), 1u) << sippReport(caller);
  // The desk is empty again.
  EXPECT_TRUE(waitUntil([&] { return !program.app.findFresh("Colgar", "push button"); }, 10000))
      << accessibleTree(program.app);

  EXPECT_TRUE(program.process->running()) << program.process->output();
  program.process->stop(6000);
}

}  // namespace
