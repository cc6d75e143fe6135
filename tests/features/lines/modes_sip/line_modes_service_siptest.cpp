// The line-mode service on the real engine: a sipp caller rings a line
// registered at a private kamailio, and the line's mode decides what goes back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/presentation/line_modes_service.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using call_test::CallLog;
using call_test::finished;
using call_test::sippReport;
using engine_test::receivedMessages;
using ::testing::ElementsAreArray;
using testing_support::awaitTask;
using testing_support::runUntil;
using testing_support::Sipp;

namespace {

constexpr const char* kLine = "ana";

struct SipCase {
  const char* name;
  LineMode mode;
  const char* scenario;             // the caller, in tests/peers
  const char* response;             // the final answer the caller must get
  std::vector<std::string> states;  // of every snapshot (a mute change is one more)
  bool micMuted;  // checked while the call is connected (not when the service hangs up)
  bool speakerMuted;
  bool automated;
  bool silent;
  bool serviceHangsUp;  // else the test hangs up once it has checked the call
  const char* endReason;
  std::optional<AutoHandled> mark;
};

void PrintTo(const SipCase& c, std::ostream* os) {
  *os << c.name;
}

// Whether the caller received a response with that status line start ("SIP/2.0 200").
bool received(const Sipp& caller, const std::string& statusLine) {
  for (const std::string& m : receivedMessages(caller)) {
    const std::size_t first = m.find_first_not_of("\r\n ");
    if (first != std::string::npos && m.compare(first, statusLine.size(), statusLine) == 0) {
      return true;
    }
  }
  return false;
}

class LineModesOnTheEngine : public call_test::EngineCalls,
                             public ::testing::WithParamInterface<SipCase> {
 protected:
  void SetUp() override {
    EngineCalls::SetUp();
    registerLine(*engine, lineAt(kLine, kLine));
    container.overrideWith(sipEngineProvider, [e = engine](platform::state::Ref&) {
      return std::shared_ptr<SipEngine>(e);
    });
    // As the navigation shell starts them.
    container.read(callHistoryProvider);
    container.read(lineModesServiceProvider);
    container.read(sipControllerProvider);
  }
  void TearDown() override {
    container.dispose();
    StorageTestEnv::settle();
    EngineCalls::TearDown();
  }

  // The library's view of the engine's one call.
  LinphoneCall* nativeCall() {
    const auto calls = probe.fn<decltype(&linphone_core_get_calls)>("linphone_core_get_calls");
    const bctbx_list_t* list = calls(engine->nativeCore());
    return list ? static_cast<LinphoneCall*>(list->data) : nullptr;
  }

  std::optional<AutoHandled> markOf(const std::string& callId) {
    for (const CallLogEntry& entry : container.read(callHistoryProvider)) {
      if (entry.callId() == callId) return entry.autoHandled();
    }
    ADD_FAILURE() << "no history entry for " << callId;
    return std::nullopt;
  }

  using StorageTestEnv = testing_support::StorageTestEnv;

  // The engine's private home first, the storage's home inside it: each puts
  // the environment back in turn.
  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  StorageTestEnv storage;
  CallLog calls{*engine};
  platform::state::Container container;
};

TEST_P(LineModesOnTheEngine, TheLinesModeAnswersTheCaller) {
  const SipCase& c = GetParam();
  awaitTask(container.notifier(lineModesProvider).set(kLine, c.mode));

  Sipp caller(callerThroughKamailio(c.scenario, kLine));
  const std::string id = calls.waitForCall(0);
  ASSERT_FALSE(id.empty()) << sippReport(caller);

  ASSERT_TRUE(runUntil([&] { return received(caller, c.response); }, 10000)) << sippReport(caller);
  if (!c.serviceHangsUp) {
    // Wait for the call and the service's last step before looking at them.
    ASSERT_TRUE(calls.waitFor(id, CallState::connected)) << sippReport(caller);
    ASSERT_TRUE(runUntil([&] { return calls.latest(id)->muted == c.micMuted; }));
    LinphoneCall* call = nativeCall();
    ASSERT_NE(call, nullptr);
    const auto speakerMuted =
        probe.fn<decltype(&linphone_call_get_speaker_muted)>("linphone_call_get_speaker_muted");
    const auto micMuted = probe.fn<decltype(&linphone_call_get_microphone_muted)>(
        "linphone_call_get_microphone_muted");
    ASSERT_TRUE(runUntil([&] { return bool(speakerMuted(call)) == c.speakerMuted; }));
    EXPECT_EQ(bool(micMuted(call)), c.micMuted);
    EXPECT_EQ(container.read(automatedCallsProvider).count(id) != 0, c.automated);
    EXPECT_EQ(container.read(silentCallsProvider).count(id) != 0, c.silent);
    awaitTask(engine->hangup(id, false));
  }

  // The caller's scenario ends with the BYE it waits for, or with the ACK of the 603.
  EXPECT_TRUE(finished(caller));
  ASSERT_TRUE(calls.waitFor(id, CallState::ended));
  EXPECT_THAT(calls.statesOf(id), ElementsAreArray(c.states));
  EXPECT_EQ(calls.latest(id)->endReason, c.endReason);
  EXPECT_TRUE(container.read(automatedCallsProvider).empty());
  EXPECT_TRUE(container.read(silentCallsProvider).empty());
  EXPECT_EQ(markOf(id), c.mark);
}

INSTANTIATE_TEST_SUITE_P(LineModes, LineModesOnTheEngine,
                         ::testing::Values(SipCase{"doNotDisturb",
                                                   LineMode::doNotDisturb,
                                                   "uac_call_declined.xml",
                                                   "SIP/2.0 603",
                                                   {"incoming", "ended"},
                                                   false,
                                                   false,
                                                   false,
                                                   false,
                                                   true,
                                                   "603 Decline",
                                                   AutoHandled::doNotDisturb},
                                           SipCase{"autoAnswer",
                                                   LineMode::autoAnswer,
                                                   "uac_call_waits_bye.xml",
                                                   "SIP/2.0 200",
                                                   {"incoming", "connected", "ended"},
                                                   false,
                                                   false,
                                                   true,
                                                   false,
                                                   false,
                                                   "Colgada",
                                                   std::nullopt},
                                           SipCase{"silentAnswer",
                                                   LineMode::silentAnswer,
                                                   "uac_call_waits_bye.xml",
                                                   "SIP/2.0 200",
                                                   {"incoming", "connected", "connected", "ended"},
                                                   true,
                                                   true,
                                                   true,
                                                   true,
                                                   false,
                                                   "Colgada",
                                                   std::nullopt},
                                           SipCase{"autoHangup",
                                                   LineMode::autoHangup,
                                                   "uac_call_waits_bye.xml",
                                                   "SIP/2.0 200",
                                                   {"incoming", "connected", "ended"},
                                                   false,
                                                   true,
                                                   false,
                                                   false,
                                                   true,
                                                   "Colgada",
                                                   AutoHandled::autoHangup}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
