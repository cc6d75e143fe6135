#include "src/features/lines/presentation/line_modes_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "tests/support/app_container.h"
#include "tests/support/error_capture.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::FakeSipEngine;
using testing_support::StorageTestEnv;

using testing_support::useEngine;

namespace {

constexpr const char* kLine = "acc-1";
constexpr const char* kOtherLine = "acc-2";

// The services as the navigation shell starts them: the history first, then the
// line-mode service, then the call controller.
class LineModesServiceTest : public ::testing::Test {
 protected:
  LineModesServiceTest() {
    useEngine(container, engine);
    container.read(callHistoryProvider);
    service = container.read(lineModesServiceProvider);
    container.read(sipControllerProvider);
    settle();
  }
  ~LineModesServiceTest() override {
    container.dispose();
    settle();
  }

  static void settle() { StorageTestEnv::settle(); }

  void setMode(const std::string& lineId, LineMode mode) {
    awaitTask(container.notifier(lineModesProvider).set(lineId, mode));
  }
  void oneAtATime(bool on) { awaitTask(container.notifier(autoAnswerOneAtATimeProvider).set(on)); }

  SipCall ring(const std::string& lineId) {
    SipCall call = engine->incomingCall(lineId, "sip:juan@pbx.example");
    settle();
    return call;
  }
  // A call of the operator's on the other line, in progress.
  SipCall talking() {
    SipCall call = engine->incomingCall(kOtherLine, "sip:ana@pbx.example");
    engine->connect(call.id);
    settle();
    return call;
  }
  void end(const std::string& callId) {
    if (engine->callById(callId)) engine->endCall(callId);
    settle();
  }

  const CallIdSet& automated() { return container.read(automatedCallsProvider); }
  const CallIdSet& silent() { return container.read(silentCallsProvider); }
  std::optional<CallState> stateOf(const std::string& callId) {
    auto call = engine->callById(callId);
    return call ? std::optional(call->state) : std::nullopt;
  }
  // The history entry of the call; a test failure when there is none.
  std::optional<AutoHandled> markOf(const std::string& callId) {
    for (const CallLogEntry& entry : container.read(callHistoryProvider)) {
      if (entry.callId() == callId) return entry.autoHandled();
    }
    ADD_FAILURE() << "no history entry for " << callId;
    return std::nullopt;
  }

  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::shared_ptr<LineModesService> service;
};

// ---------------------------------------------------------------- one call per mode

struct ModeCase {
  const char* name;
  LineMode mode;
  std::vector<std::string> commands;    // of the engine, "fake-1" being the call
  std::optional<CallState> stateAfter;  // none: the call is over
  bool automated;
  bool silent;
  std::optional<AutoHandled> mark;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class EachMode : public LineModesServiceTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(EachMode, AppliesTheLinesModeToARingingCall) {
  const ModeCase& c = GetParam();
  setMode(kLine, c.mode);
  const SipCall call = ring(kLine);
  ASSERT_EQ(call.id, "fake-1");

  EXPECT_THAT(engine->commandTexts(), ElementsAreArray(c.commands));
  EXPECT_EQ(stateOf(call.id), c.stateAfter);
  EXPECT_EQ(automated().count(call.id) != 0, c.automated);
  EXPECT_EQ(silent().count(call.id) != 0, c.silent);
  if (c.mode == LineMode::silentAnswer) {
    EXPECT_TRUE(engine->callById(call.id)->muted);
    EXPECT_TRUE(engine->speakerMuted(call.id));
  }

  // Whatever the mode, the call's end clears both sets; the history keeps the mark.
  end(call.id);
  EXPECT_THAT(automated(), IsEmpty());
  EXPECT_THAT(silent(), IsEmpty());
  EXPECT_EQ(markOf(call.id), c.mark);
}

INSTANTIATE_TEST_SUITE_P(
    LineModes, EachMode,
    ::testing::Values(
        ModeCase{"normal", LineMode::normal, {}, CallState::incoming, false, false, std::nullopt},
        ModeCase{"answeringMachine",
                 LineMode::answeringMachine,
                 {},
                 CallState::incoming,
                 false,
                 false,
                 std::nullopt},
        ModeCase{"doNotDisturb",
                 LineMode::doNotDisturb,
                 {"hangup(fake-1, true)"},
                 std::nullopt,
                 false,
                 false,
                 AutoHandled::doNotDisturb},
        ModeCase{"autoAnswer",
                 LineMode::autoAnswer,
                 {"answer(fake-1, null)"},
                 CallState::connected,
                 true,
                 false,
                 std::nullopt},
        ModeCase{"autoHangup",
                 LineMode::autoHangup,
                 {"answer(fake-1, null)", "setSpeakerMuted(fake-1, true)", "hangup(fake-1, true)"},
                 std::nullopt,
                 false,
                 false,
                 AutoHandled::autoHangup},
        ModeCase{"silentAnswer",
                 LineMode::silentAnswer,
                 {"answer(fake-1, null)", "setMute(fake-1, true)", "setSpeakerMuted(fake-1, true)"},
                 CallState::connected,
                 true,
                 true,
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineModesServiceTest, AnAutoHangupCallIsHungUpWhenItConnects) {
  testing_support::DebugCapture debug;
  setMode(kLine, LineMode::autoHangup);
  // The library refuses the answer: the call rings on, and nothing hangs it up.
  engine->failNext("answer", "No se pudo atender");
  const SipCall call = ring(kLine);
  engine->update(call.id, {.muted = true});
  settle();
  EXPECT_THAT(engine->commandTexts(), ElementsAre("answer(" + call.id + ", null)"));
  EXPECT_THAT(debug.lines, ElementsAre("[Tavrin Líneas] No se pudo atender"));
  EXPECT_EQ(stateOf(call.id), CallState::incoming);

  // Whoever connects it, the call is hung up silently the moment it connects.
  engine->connect(call.id);
  settle();
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("answer(" + call.id + ", null)", "hangup(" + call.id + ", true)"));
  EXPECT_EQ(stateOf(call.id), std::nullopt);
  EXPECT_EQ(markOf(call.id), AutoHandled::autoHangup);
}

// ---------------------------------------------------------------- one call at a time

struct BusyCase {
  const char* name;
  LineMode mode;
  bool declined;  // else left ringing, untouched
};

void PrintTo(const BusyCase& c, std::ostream* os) {
  *os << c.name;
}

class WhileBusy : public LineModesServiceTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(WhileBusy, OnlyDoNotDisturbActsWhileAnotherCallIsInProgress) {
  const BusyCase& c = GetParam();
  oneAtATime(true);
  setMode(kLine, c.mode);
  const SipCall other = talking();
  engine->clearCommands();

  const SipCall call = ring(kLine);
  if (c.declined) {
    EXPECT_THAT(engine->commandTexts(), ElementsAre("hangup(" + call.id + ", true)"));
    EXPECT_EQ(stateOf(call.id), std::nullopt);
    EXPECT_EQ(markOf(call.id), AutoHandled::doNotDisturb);
    return;
  }
  EXPECT_THAT(engine->commandTexts(), IsEmpty());
  EXPECT_EQ(stateOf(call.id), CallState::incoming);
  EXPECT_THAT(automated(), IsEmpty());
  EXPECT_THAT(silent(), IsEmpty());

  // Judged once: when the other call ends, the ringing call is still left alone.
  end(other.id);
  engine->update(call.id, {.muted = true});  // a later ringing update of the same call
  settle();
  EXPECT_THAT(engine->commandTexts(), IsEmpty());
  EXPECT_EQ(stateOf(call.id), CallState::incoming);

  // Nor is it marked: it rang for the operator like a call on a normal line.
  end(call.id);
  EXPECT_EQ(markOf(call.id), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(LineModes, WhileBusy,
                         ::testing::Values(BusyCase{"doNotDisturb", LineMode::doNotDisturb, true},
                                           BusyCase{"autoAnswer", LineMode::autoAnswer, false},
                                           BusyCase{"autoHangup", LineMode::autoHangup, false},
                                           BusyCase{"silentAnswer", LineMode::silentAnswer, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineModesServiceTest, OtherRingingCallsDoNotMakeALineBusy) {
  oneAtATime(true);
  setMode(kLine, LineMode::autoAnswer);
  ring(kOtherLine);  // rings for the operator
  const SipCall call = ring(kLine);
  EXPECT_THAT(engine->commandTexts(), ElementsAre("answer(" + call.id + ", null)"));
  EXPECT_EQ(stateOf(call.id), CallState::connected);
}

TEST_F(LineModesServiceTest, WithTheSwitchOffALineIsNeverBusy) {
  setMode(kLine, LineMode::autoAnswer);
  const SipCall other = talking();
  engine->clearCommands();
  const SipCall call = ring(kLine);
  // Automated: the operator's call is not held for it.
  EXPECT_THAT(engine->commandTexts(), ElementsAre("answer(" + call.id + ", null)"));
  EXPECT_EQ(stateOf(call.id), CallState::connected);
  EXPECT_EQ(stateOf(other.id), CallState::connected);
}

// ---------------------------------------------------------------- what it leaves alone

TEST_F(LineModesServiceTest, AModeChosenWhileACallRingsDoesNotTouchThatCall) {
  const SipCall call = ring(kLine);
  setMode(kLine, LineMode::autoAnswer);
  engine->update(call.id, {.muted = true});
  settle();
  EXPECT_THAT(engine->commandTexts(), IsEmpty());
  EXPECT_EQ(stateOf(call.id), CallState::incoming);

  // The next call on the line is answered.
  const SipCall next = ring(kLine);
  EXPECT_THAT(engine->commandTexts(), ElementsAre("answer(" + next.id + ", null)"));
}

TEST_F(LineModesServiceTest, AnOutgoingCallOnADoNotDisturbLineIsUntouched) {
  setMode(kLine, LineMode::doNotDisturb);
  SipCall call;
  call.id = "out-1";
  call.accountId = kLine;
  call.direction = CallDirection::outgoing;
  call.state = CallState::calling;
  call.remoteUri = "sip:100@pbx.example";
  call.startedAt = platform::now();
  engine->publish(call);
  settle();
  engine->connect(call.id);
  settle();
  EXPECT_THAT(engine->commandTexts(), IsEmpty());
  EXPECT_EQ(stateOf(call.id), CallState::connected);
  end(call.id);
  EXPECT_EQ(markOf(call.id), std::nullopt);
}

// ---------------------------------------------------------------- taking a silent call

TEST_F(LineModesServiceTest, TakingASilentCallHandsItToTheOperator) {
  setMode(kLine, LineMode::silentAnswer);
  const SipCall other = talking();
  const SipCall call = ring(kLine);
  ASSERT_EQ(stateOf(call.id), CallState::connected);
  ASSERT_EQ(stateOf(other.id), CallState::connected) << "an automated call holds nobody";
  engine->clearCommands();

  const Result<void> taken = awaitTask(service->takeSilent(call.id));
  EXPECT_TRUE(taken.isSuccess());
  EXPECT_THAT(automated(), IsEmpty());
  EXPECT_THAT(silent(), IsEmpty());
  // The controller holds the operator's other call, then unmutes this one.
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + other.id + ", true)", "setMute(" + call.id + ", false)",
                          "setSpeakerMuted(" + call.id + ", false)"));
  EXPECT_FALSE(engine->callById(call.id)->muted);
  EXPECT_FALSE(engine->speakerMuted(call.id));
}

TEST_F(LineModesServiceTest, AFailedTakeOverLeavesTheCallAnOrdinaryOne) {
  setMode(kLine, LineMode::silentAnswer);
  const SipCall call = ring(kLine);
  engine->failNext("setMute", "No existe la llamada " + call.id);
  const Result<void> taken = awaitTask(service->takeSilent(call.id));
  ASSERT_TRUE(taken.isError());
  EXPECT_EQ(taken.failure()->message(), "No existe la llamada " + call.id);
  EXPECT_THAT(automated(), IsEmpty());
  EXPECT_THAT(silent(), IsEmpty());
  EXPECT_TRUE(engine->callById(call.id)->muted);
}

// ---------------------------------------------------------------- failures

TEST_F(LineModesServiceTest, AnEngineRefusalLeavesADebugLineAndTheMarksUntilTheEnd) {
  testing_support::DebugCapture debug;
  setMode(kLine, LineMode::silentAnswer);
  engine->failNext("answer", "La llamada no está sonando (ended)");
  const SipCall call = ring(kLine);
  EXPECT_THAT(debug.lines, ElementsAre("[Tavrin Líneas] La llamada no está sonando (ended)"));
  // Nothing after the refused step ran.
  EXPECT_THAT(engine->commandTexts(), ElementsAre("answer(" + call.id + ", null)"));
  EXPECT_EQ(automated().count(call.id), 1u);
  EXPECT_EQ(silent().count(call.id), 1u);
  end(call.id);
  EXPECT_THAT(automated(), IsEmpty());
  EXPECT_THAT(silent(), IsEmpty());
}

TEST_F(LineModesServiceTest, AnotherErrorIsReportedAndTheServiceGoesOn) {
  testing_support::ErrorCapture errors;
  testing_support::DebugCapture debug;
  setMode(kLine, LineMode::autoAnswer);
  engine->failNext("answer", std::make_exception_ptr(std::runtime_error("sin memoria")));
  ring(kLine);
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_THAT(errors.errors.front(), testing::HasSubstr("sin memoria"));
  EXPECT_THAT(debug.lines, IsEmpty());

  const SipCall next = ring(kLine);
  EXPECT_EQ(stateOf(next.id), CallState::connected);
}

TEST_F(LineModesServiceTest, AfterDisposeNoCallIsHandled) {
  setMode(kLine, LineMode::doNotDisturb);
  service->dispose();
  const SipCall call = ring(kLine);
  EXPECT_THAT(engine->commandTexts(), IsEmpty());
  EXPECT_EQ(stateOf(call.id), CallState::incoming);
}

}  // namespace
