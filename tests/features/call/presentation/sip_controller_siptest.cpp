// The call controller on the real engine: a line registered at a private
// kamailio, sipp parties on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "tests/support/log_watch.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using call_test::acknowledged;
using call_test::finished;
using call_test::sippPeer;
using call_test::sippReport;
using engine_test::receivedRequests;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::LogWatch;
using testing_support::runUntil;
using testing_support::Sipp;

namespace {

// The controller of a container whose engine is a real one in a private home.
class SipControllerOnEngine : public ::testing::Test {
 protected:
  static constexpr const char* kPassword = "secreto";

  SipControllerOnEngine() {
    VelkiraStorage::resetForTesting();  // the mute defaults in memory: none set
    container.overrideWith(sipEngineProvider, [engine = engine](platform::state::Ref& ref) {
      return ownSipEngine(ref, engine);
    });
  }
  void SetUp() override { ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output(); }
  void TearDown() override {
    // Awaited here, while the private home still exists; the container's own
    // dispose then finds it done.
    awaitTask(engine->dispose());
    container.dispose();
    platform::drainMicrotasks();
    VelkiraStorage::resetForTesting();
  }

  SipController& controller() { return container.notifier(sipControllerProvider); }
  const SipState& state() { return container.read(sipControllerProvider); }

  std::string kamailioAddress() const { return "127.0.0.1:" + std::to_string(kamailio.port()); }

  void connectLine(const std::string& user) {
    SipAccount account = engine_test::line(user, kamailio.port(), user);
    ASSERT_TRUE(awaitTask(controller().connect(account, kPassword)).isSuccess());
    ASSERT_TRUE(runUntil([&] { return state().isRegistered(user); }));
  }

  // The state of a call as the controller shows it; failed once it is gone.
  CallState stateOf(const std::string& callId) {
    const auto it = state().calls.find(callId);
    return it == state().calls.end() ? CallState::failed : it->second.state;
  }

  testing_support::Kamailio kamailio{kPassword};
  engine_test::EngineSandbox sandbox;
  std::shared_ptr<LinphoneSipEngine> engine = sandbox.engine();
  platform::state::Container container;
};

}  // namespace

TEST_F(SipControllerOnEngine, AnsweringASecondCallHoldsTheConnectedOneAndConnectsTheNew) {
  connectLine("ana");

  // The first call: placed to a callee that expects to be held next.
  Sipp bob(sippPeer("uas_held.xml", {{"rtp_port", std::to_string(testing_support::freePort())}}));
  const auto placed =
      awaitTask(controller().call("sip:bob@127.0.0.1:" + std::to_string(bob.port()), "ana"));
  ASSERT_TRUE(placed.isSuccess()) << placed.failure()->message();
  const std::string first = placed.valueOrNull()->id;
  ASSERT_TRUE(runUntil([&] { return stateOf(first) == CallState::connected; })) << sippReport(bob);
  ASSERT_TRUE(acknowledged(bob));

  // The second: a caller through kamailio, ringing on the same line.
  Sipp caller(sippPeer("uac_call_waits_bye.xml",
                       {{"ruri", "sip:ana@" + kamailioAddress()},
                        {"to_uri", "sip:ana@127.0.0.1"},
                        {"caller", "llamante"}},
                       kamailioAddress()));
  ASSERT_TRUE(runUntil([&] { return state().ringingCalls().size() == 1; })) << sippReport(caller);
  const std::string second = state().ringingCalls().front().id;

  LogWatch log;
  ASSERT_TRUE(awaitTask(controller().answer(second)).isSuccess());
  ASSERT_TRUE(runUntil([&] {
    return stateOf(first) == CallState::held && stateOf(second) == CallState::connected;
  })) << sippReport(bob);
  ASSERT_TRUE(acknowledged(bob, 2));

  // The held party saw one re-INVITE, and it offered sendonly.
  const auto invites = receivedRequests(bob, "INVITE");
  ASSERT_EQ(invites.size(), 2u);
  EXPECT_THAT(invites[1], HasSubstr("a=sendonly"));
  // No hold failed: neither the controller's own before the answer nor the one
  // the connect of the second call starts while the first is still being paused.
  EXPECT_THAT(log.lines("Error"), IsEmpty());
  EXPECT_EQ(state().heldCalls().size(), 1u);

  ASSERT_TRUE(awaitTask(controller().hangup(second)).isSuccess());
  ASSERT_TRUE(awaitTask(controller().hangup(first)).isSuccess());
  EXPECT_TRUE(finished(caller));
  EXPECT_TRUE(finished(bob));
  EXPECT_TRUE(runUntil([&] { return state().calls.empty(); }));
}
