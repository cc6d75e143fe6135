/*
 * Drives the call controller against a fake engine and checks the exact order of commands that
 * reach the engine, then the state and log lines that follow. Engine events arrive through
 * microtasks, so a test settles before reading state that depends on them, and done() drains them
 * before taking an operation's result. A typical test registers a line, brings calls up, clears
 * the recorded commands and only then runs the operation it is about. The fake can fail or pause a
 * named command, which is how ordering and error paths are reached.
 */
#include "src/features/call/presentation/sip_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/async/manual_clock.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "src/features/lines/data/call_mute_defaults_notifier.h"
#include "tavrin_sip/src/sip_exception.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/log_watch.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using platform::Task;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::FakeSipEngine;

using testing_support::useEngine;

using testing_support::LogWatch;

namespace {

constexpr const char* kDomain = "pbx.example";

SipAccount sipLine(const std::string& id, const std::string& user,
                   const std::string& domain = kDomain) {
  SipAccount account;
  account.id = id;
  account.username = user;
  account.domain = domain;
  return account;
}

// The result of an operation once the microtasks ran (the fake engine never waits
// unless paused). A copy: the task is usually a temporary.
template <typename T>
T done(const Task<T>& task) {
  // Nothing here waits in real time. A task still pending after the drain is held by a paused
  // command or a timer, so the helper throws and the test fails at once where it could otherwise
  // hang.
  platform::drainMicrotasks();
  if (!task.isDone()) throw std::logic_error("the operation is still waiting");
  return task.result();
}

// The counterpart of done() for tasks that carry no result object, such as calls made straight on
// the engine or on the mute defaults.
void finish(const Task<void>& task) {
  platform::drainMicrotasks();
  if (!task.isDone()) throw std::logic_error("the engine call is still waiting");
  task.result();
}

class SipControllerTest : public ::testing::Test {
 protected:
  // The fake must be installed before the controller is first read, because the provider builds
  // the controller on that first use and takes the engine it finds then.
  SipControllerTest() {
    VelkiraStorage::resetForTesting();  // memory only: the framework is not started
    useEngine(container, engine);
  }
  ~SipControllerTest() override {
    // Disposal comes first and the drain second, so that work still queued runs while the engine
    // and the fixture exist. Storage is reset at the end to keep mute defaults from reaching the
    // next test.
    container.dispose();
    platform::drainMicrotasks();
    VelkiraStorage::resetForTesting();
  }

  // Both accessors go through the container at each use, so a state() call after settle() sees the
  // newest state. The first use of either one also creates the controller.
  SipController& controller() { return container.notifier(sipControllerProvider); }
  const SipState& state() { return container.read(sipControllerProvider); }
  static void settle() { platform::drainMicrotasks(); }

  // Registers the line through the controller, as the accounts controller does.
  void connectLine(const SipAccount& account) {
    auto result = controller().connect(account, "secret");
    // A failed assertion here leaves this helper alone, not the calling test, which then goes on
    // with an unregistered line.
    ASSERT_TRUE(done(result).isSuccess());
    settle();
  }

  // Replaces the whole set of marked ids; a caller that wants to keep earlier marks has to read
  // the set and add to it.
  void setAutomated(CallIdSet ids) {
    container.notifier(automatedCallsProvider).set(std::move(ids));
  }

  void setMuteDefaults(const std::string& lineId, CallMuteDefaults defaults) {
    finish(container.notifier(callMuteDefaultsProvider).set(lineId, defaults));
  }

  // An incoming call on the line that is connected, as if answered elsewhere.
  // Marked automated while it connects so it holds nothing.
  std::string connectedIncoming(const std::string& lineId, const std::string& remoteUri) {
    // The order matters. The id must be marked before the call connects, because a connecting call
    // puts the other connected ones on hold. With the mark in place, two uses of this helper leave
    // two calls connected side by side, which the hold tests need as a starting point.
    const std::string id = engine->incomingCall(lineId, remoteUri).id;
    CallIdSet automated = container.read(automatedCallsProvider);
    automated.insert(id);
    setAutomated(automated);
    settle();
    engine->connect(id);
    settle();
    // Unmarked only after the connect event was handled. From here on the controller treats it as
    // an ordinary call that can be held.
    automated.erase(id);
    setAutomated(automated);
    return id;
  }

  // Declared before the container, so it is destroyed after it and outlives whatever the container
  // still holds.
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
};

// ---- Holding the other calls ----

TEST_F(SipControllerTest, AnswerHoldsEveryOtherConnectedCallOneAfterTheOtherThenAnswers) {
  connectLine(sipLine("L", "alice"));
  const std::string first = connectedIncoming("L", "sip:100@pbx.example");
  const std::string second = connectedIncoming("L", "sip:101@pbx.example");
  const std::string ringing = engine->incomingCall("L", "sip:102@pbx.example").id;
  settle();
  // Drops the commands of the setup, so the expectations below list just what answering sends.
  engine->clearCommands();

  // The second hold is asked only once the first has finished.
  platform::Completer<void> firstHold = engine->pauseNext("setHold");
  auto answered = controller().answer(ringing);
  // Checked without draining: answer() runs up to its first hold inside the call itself, then
  // stops at the paused command. The missing second hold shows that holds are not sent together.
  EXPECT_THAT(engine->commandTexts(), ElementsAre("setHold(" + first + ", true)"));
  firstHold.complete();
  ASSERT_TRUE(done(answered).isSuccess());
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + first + ", true)", "setHold(" + second + ", true)",
                          "answer(" + ringing + ", null)"));
  settle();
  EXPECT_EQ(state().calls.at(ringing).state, CallState::connected);
  EXPECT_EQ(state().heldCalls().size(), 2u);
  // Both were already held when the answered call connected: no further holds.
  EXPECT_EQ(engine->commandsOf("setHold").size(), 2u);
}

// A call already on hold is skipped, so answering sends the answer alone. The hold made in the
// setup is cleared from the record before the check.
TEST_F(SipControllerTest, AnswerWithOnlyAHeldCallHoldsNothing) {
  connectLine(sipLine("L", "alice"));
  const std::string held = connectedIncoming("L", "sip:100@pbx.example");
  ASSERT_TRUE(done(controller().toggleHold(state().calls.at(held))).isSuccess());
  settle();
  const std::string ringing = engine->incomingCall("L", "sip:102@pbx.example").id;
  settle();
  engine->clearCommands();

  ASSERT_TRUE(done(controller().answer(ringing)).isSuccess());
  EXPECT_THAT(engine->commandTexts(), ElementsAre("answer(" + ringing + ", null)"));
}

TEST_F(SipControllerTest, AFailedHoldStopsTheAnswerBeforeAnyDefault) {
  connectLine(sipLine("L", "alice"));
  // The defaults are set so that their absence from the commands means something: holds come
  // first, then the mute defaults, then the answer.
  setMuteDefaults("L", {.micIncoming = true, .speakerIncoming = true});
  const std::string first = connectedIncoming("L", "sip:100@pbx.example");
  const std::string second = connectedIncoming("L", "sip:101@pbx.example");
  const std::string ringing = engine->incomingCall("L", "sip:102@pbx.example").id;
  settle();
  engine->clearCommands();
  // Refuses each hold and not just the next one, so a loop that carried on after the first failure
  // would show up as a second setHold command.
  engine->failAlways("setHold", "No se pudo poner en espera");
  (void)second;

  LogWatch log;
  const auto result = done(controller().answer(ringing));
  ASSERT_TRUE(result.isError());
  // A SipException becomes a network failure with the engine's own text. The code stays empty
  // because this exception carries no status; one with 401 would give "401".
  EXPECT_EQ(result.failure()->kind(), FailureKind::network);
  EXPECT_EQ(result.failure()->message(), "No se pudo poner en espera");
  EXPECT_EQ(result.failure()->code(), std::nullopt);
  // The loop stopped at the first failure: no second hold, no mute, no answer.
  EXPECT_THAT(engine->commandTexts(), ElementsAre("setHold(" + first + ", true)"));
  EXPECT_THAT(log.lines("Error"), ElementsAre("SipException: No se pudo poner en espera"));
  settle();
  // The ringing call is untouched after the failure and can still be answered later.
  EXPECT_EQ(state().calls.at(ringing).state, CallState::incoming);
  EXPECT_FALSE(state().isSpeakerMuted(ringing));
}

TEST_F(SipControllerTest, AnswerOfACallNoLongerListedStillHoldsAndReportsTheRefusal) {
  connectLine(sipLine("L", "alice"));
  setMuteDefaults("L", {.micIncoming = true});
  const std::string connected = connectedIncoming("L", "sip:100@pbx.example");
  engine->clearCommands();

  // The controller does not check that the id exists before it holds the others, so the connected
  // call goes on hold even though the answer is refused. With no listed call there is no line to
  // look defaults up for, and the microphone default of L is not sent.
  const auto result = done(controller().answer("gone"));
  ASSERT_TRUE(result.isError());
  EXPECT_EQ(result.failure()->message(), "No existe la llamada gone");
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + connected + ", true)", "answer(gone, null)"));
}

TEST_F(SipControllerTest, AConnectingCallHoldsTheOthersWithoutWaitingAndOnlyLogsAFailure) {
  connectLine(sipLine("L", "alice"));
  const std::string first = connectedIncoming("L", "sip:100@pbx.example");
  const std::string second = connectedIncoming("L", "sip:101@pbx.example");
  auto placed = controller().call("200", "L");
  const std::string outgoing = done(placed).valueOrNull()->id;
  settle();
  ASSERT_EQ(state().heldCalls().size(), 2u);  // placing held both
  // Resume one by hand at the engine (as a remote re-INVITE might), so two are connected.
  engine->update(first, {.state = CallState::connected});
  settle();
  engine->clearCommands();

  // The far end answers the placed call: the connected one is held; its refusal is only logged.
  engine->failNext("setHold", "No se pudo poner en espera");
  LogWatch log;
  // This hold starts from an event and not from an operation, so there is no caller to hand a
  // failure to and the log is where it shows. The second call is already held and gets no command;
  // the first, just resumed, is the one asked.
  engine->connect(outgoing);
  settle();
  EXPECT_THAT(engine->commandTexts(), ElementsAre("setHold(" + first + ", true)"));
  EXPECT_THAT(log.lines("Error"), ElementsAre("SipException: No se pudo poner en espera"));
  EXPECT_EQ(state().calls.at(outgoing).state, CallState::connected);
  EXPECT_EQ(state().calls.at(second).state, CallState::held);
}

TEST_F(SipControllerTest, ToggleHoldHoldsOnlyThatCallAndOnAHeldCallResumesAfterHoldingTheOthers) {
  connectLine(sipLine("L", "alice"));
  const std::string a = connectedIncoming("L", "sip:100@pbx.example");
  engine->clearCommands();
  // toggleHold decides by the state in the snapshot it is given, which is why the tests pass a
  // fresh one from state() after settling.
  ASSERT_TRUE(done(controller().toggleHold(state().calls.at(a))).isSuccess());
  EXPECT_THAT(engine->commandTexts(), ElementsAre("setHold(" + a + ", true)"));
  settle();
  const std::string b = connectedIncoming("L", "sip:101@pbx.example");
  engine->clearCommands();

  // The snapshot now says held, so the same call means resume. Holding b before resuming a avoids
  // a moment with both connected.
  ASSERT_TRUE(done(controller().toggleHold(state().calls.at(a))).isSuccess());
  settle();
  // b was held before a was resumed; a connecting again holds nothing more.
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + b + ", true)", "setHold(" + a + ", false)"));
  EXPECT_EQ(state().calls.at(a).state, CallState::connected);
  EXPECT_EQ(state().calls.at(b).state, CallState::held);
}

TEST_F(SipControllerTest, AutomatedCallsAreNeitherHeldNorCauseAHold) {
  connectLine(sipLine("L", "alice"));
  const std::string operatorCall = connectedIncoming("L", "sip:100@pbx.example");
  // Automation answers a call directly on the engine and marks it.
  const std::string automated = engine->incomingCall("L", "sip:300@pbx.example").id;
  // Marked before it is answered; by the time the connect event is handled the controller must
  // already see the mark, or it would hold the operator's call.
  setAutomated({automated});
  settle();
  engine->clearCommands();
  finish(engine->answer(automated, std::nullopt));
  settle();
  EXPECT_THAT(engine->commandsOf("setHold"), IsEmpty());

  const std::string ringing = engine->incomingCall("L", "sip:102@pbx.example").id;
  settle();
  engine->clearCommands();
  ASSERT_TRUE(done(controller().answer(ringing)).isSuccess());
  settle();
  // Two calls are connected when the third is answered, yet a single hold is sent: the automated
  // one is passed over and stays connected.
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + operatorCall + ", true)", "answer(" + ringing + ", null)"));
  EXPECT_EQ(state().calls.at(automated).state, CallState::connected);
}

TEST_F(SipControllerTest, TheTwoEndsOfACallBetweenOwnLinesAreSparedUntilANewCallIsPlaced) {
  connectLine(sipLine("A", "alice"));
  connectLine(sipLine("B", "bob"));
  // Line B calls line A on the same central; the operator answers on A.
  const std::string outgoing = done(controller().call("alice", "B")).valueOrNull()->id;
  // The two calls mirror each other: line B dialled alice, the user of line A, while line A is
  // rung by bob, the user of line B, both on the same domain. That match is what marks them as two
  // ends of one conversation, and holding one end because the other connected would cut it.
  const std::string incoming = engine->incomingCall("A", "sip:bob@pbx.example").id;
  settle();
  ASSERT_TRUE(done(controller().answer(incoming)).isSuccess());
  settle();
  engine->connect(outgoing);
  settle();
  EXPECT_THAT(engine->commandsOf("setHold"), IsEmpty()) << "spared when both ends connect";

  engine->clearCommands();
  ASSERT_TRUE(done(controller().toggleHold(state().calls.at(outgoing))).isSuccess());
  settle();
  // Resuming normally holds the other connected calls first. Here the other one is the far end of
  // the same conversation, so the resume goes out alone.
  ASSERT_TRUE(done(controller().resume(outgoing)).isSuccess());
  settle();
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + outgoing + ", true)", "setHold(" + outgoing + ", false)"));
  EXPECT_EQ(state().calls.at(incoming).state, CallState::connected);

  // Placing a new call holds both ends.
  engine->clearCommands();
  ASSERT_TRUE(done(controller().call("999", "A")).isSuccess());
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + outgoing + ", true)", "setHold(" + incoming + ", true)",
                          "call(999, A)"));
}

TEST_F(SipControllerTest, AnUnrelatedAnswerHoldsBothEndsOfALinkedPair) {
  connectLine(sipLine("A", "alice"));
  connectLine(sipLine("B", "bob"));
  const std::string outgoing = done(controller().call("alice", "B")).valueOrNull()->id;
  const std::string incoming = engine->incomingCall("A", "sip:bob@pbx.example").id;
  settle();
  (void)done(controller().answer(incoming));
  engine->connect(outgoing);
  const std::string other = engine->incomingCall("A", "sip:555@pbx.example").id;
  settle();
  engine->clearCommands();

  // The exemption covers the two ends against each other, not against a third call. The answered
  // caller is 555, outside the pair, so both ends are held.
  ASSERT_TRUE(done(controller().answer(other)).isSuccess());
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + outgoing + ", true)", "setHold(" + incoming + ", true)",
                          "answer(" + other + ", null)"));
}

TEST_F(SipControllerTest, CallsOnOtherDomainsOrUnknownLinesAreNotLinked) {
  connectLine(sipLine("A", "alice"));
  // The users still cross as in a linked pair, but line B lives on another domain, so the calls do
  // not count as two ends of one conversation.
  connectLine(sipLine("B", "bob", "other.example"));
  const std::string outgoing = done(controller().call("alice@pbx.example", "B")).valueOrNull()->id;
  const std::string incoming = engine->incomingCall("A", "sip:bob@other.example").id;
  settle();
  (void)done(controller().answer(incoming));
  settle();
  // Cleared after the incoming call was answered, so the hold seen below can only come from the
  // outgoing call connecting.
  engine->clearCommands();
  engine->connect(outgoing);
  settle();
  EXPECT_THAT(engine->commandTexts(), ElementsAre("setHold(" + incoming + ", true)"));
}

// ---- Placing calls ----

TEST_F(SipControllerTest, ASecondQuickPressOnADiallingLineIsRefusedWithoutReachingTheEngine) {
  connectLine(sipLine("L", "alice"));
  engine->clearCommands();

  // Both presses come before the engine's first snapshot of the call reaches the state.
  auto first = controller().call("100", "L");
  // Issued with no drain in between, so the state does not list the first call yet. The controller
  // must remember by itself that the line is busy placing a call.
  auto second = controller().call("100", "L");
  ASSERT_TRUE(done(first).isSuccess());
  const auto refused = done(second);
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.failure()->kind(), FailureKind::network);
  EXPECT_EQ(refused.failure()->message(), kLineAlreadyDialling);
  EXPECT_THAT(engine->commandsOf("call"), ElementsAre("call(100, L)"));

  // Once the snapshot is in, the state itself refuses.
  settle();
  ASSERT_TRUE(state().isDialingOn("L"));
  // A different number is refused as well: the limit is one dialling call per line, not per
  // destination.
  EXPECT_TRUE(done(controller().call("101", "L")).isError());
  EXPECT_EQ(engine->commandsOf("call").size(), 1u);
}

TEST_F(SipControllerTest, APressWhileTheCallIsBeingPlacedIsRefusedAndOtherLinesGoOn) {
  connectLine(sipLine("L", "alice"));
  connectLine(sipLine("M", "mara"));
  const std::string connected = connectedIncoming("M", "sip:100@pbx.example");
  engine->clearCommands();

  // Keeps the first placement inside the engine, the window in which its call has no id and no
  // snapshot.
  platform::Completer<void> placing = engine->pauseNext("call");
  auto first = controller().call("200", "L");
  // Finishes although the first placement is still paused, so a refusal does not queue behind the
  // call in progress.
  const auto again = done(controller().call("201", "L"));
  ASSERT_TRUE(again.isError());
  EXPECT_EQ(again.failure()->message(), kLineAlreadyDialling);

  // Another line proceeds (and holds the connected call).
  ASSERT_TRUE(done(controller().call("300", "M")).isSuccess());
  placing.complete();
  ASSERT_TRUE(done(first).isSuccess());
  // The one hold was sent by the first placement, ahead of call(200, L). When line M dials, its
  // connected call is already held, so no second hold appears.
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + connected + ", true)", "call(200, L)", "call(300, M)"));
}

// The busy mark of the line has to be dropped on failure too; if it stayed, the second attempt
// would be refused as already dialling.
TEST_F(SipControllerTest, AFailedPlacementFreesTheLine) {
  connectLine(sipLine("L", "alice"));
  engine->failNext("call", "No se pudo llamar a 100");
  const auto failed = done(controller().call("100", "L"));
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(failed.failure()->message(), "No se pudo llamar a 100");
  ASSERT_TRUE(done(controller().call("100", "L")).isSuccess());
}

TEST_F(SipControllerTest, ALineWhoseCallWasAnsweredCanCallAgain) {
  connectLine(sipLine("L", "alice"));
  const std::string id = done(controller().call("100", "L")).valueOrNull()->id;
  settle();
  engine->connect(id);
  settle();
  // Dialling ends when the far end answers, not when the call ends, so a line with a connected
  // call may place another.
  EXPECT_FALSE(state().isDialingOn("L"));
  EXPECT_TRUE(done(controller().call("101", "L")).isSuccess());
}

TEST_F(SipControllerTest, OutgoingDefaultsApplyToThePlacedCallAndAFailedOneStillReportsError) {
  connectLine(sipLine("L", "alice"));
  setMuteDefaults("L", {.micOutgoing = true, .speakerOutgoing = true});
  engine->clearCommands();
  auto placed = done(controller().call("100", "L")).valueOrNull();
  ASSERT_TRUE(placed.has_value());
  // The defaults follow the placement because they need the id that the engine returns for the new
  // call, unlike on answer, where they go out before it.
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("call(100, L)", "setMute(" + placed->id + ", true)",
                          "setSpeakerMuted(" + placed->id + ", true)"));
  settle();
  EXPECT_TRUE(state().isSpeakerMuted(placed->id));
  EXPECT_TRUE(state().calls.at(placed->id).muted);

  // The incoming defaults are not used for placed calls, and a failed default
  // leaves the call going while call reports the failure.
  engine->clearCommands();
  // Hung up straight on the engine to free the line, so that the next placement is not refused as
  // dialling.
  finish(engine->hangup(placed->id, false));
  settle();
  engine->failNext("setMute", "No existe la llamada x");
  const auto failed = done(controller().call("101", "L"));
  ASSERT_TRUE(failed.isError());
  settle();
  // The call to 101 is still listed although call() reported an error, so an error from call()
  // does not prove that no call exists.
  EXPECT_EQ(state().callsOf("L").size(), 1u);
}

// ---- Mute defaults on answer ----

TEST_F(SipControllerTest, AControlTouchedOnTheRingingCallBeatsTheLineDefault) {
  connectLine(sipLine("L", "alice"));
  setMuteDefaults("L", {.micIncoming = true, .speakerIncoming = true});
  const std::string id = engine->incomingCall("L", "sip:100@pbx.example").id;
  settle();
  engine->clearCommands();

  // The operator mutes the microphone on the ringing card and unmutes it again.
  ASSERT_TRUE(done(controller().toggleMute(state().calls.at(id))).isSuccess());
  // Without this settle the next toggle would read a snapshot that still says unmuted and send a
  // second mute.
  settle();
  ASSERT_TRUE(state().calls.at(id).muted);
  ASSERT_TRUE(done(controller().toggleMute(state().calls.at(id))).isSuccess());
  settle();
  ASSERT_TRUE(done(controller().answer(id)).isSuccess());
  settle();
  // What counts is that the control was touched, not the value it ended on. The microphone is back
  // to unmuted, just as it started, and still its default is skipped. The speaker was never
  // touched, so its default is sent, before the answer.
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setMute(" + id + ", true)", "setMute(" + id + ", false)",
                          "setSpeakerMuted(" + id + ", true)", "answer(" + id + ", null)"));
  EXPECT_FALSE(state().calls.at(id).muted);
  EXPECT_TRUE(state().isSpeakerMuted(id));
}

TEST_F(SipControllerTest, ASpeakerTouchedWhileRingingKeepsTheOperatorsChoice) {
  connectLine(sipLine("L", "alice"));
  setMuteDefaults("L", {.micIncoming = true, .speakerIncoming = true});
  const std::string id = engine->incomingCall("L", "sip:100@pbx.example").id;
  settle();
  ASSERT_TRUE(done(controller().toggleSpeaker(id)).isSuccess());
  // Speaker mutes are kept as a set in the controller's state, while the microphone's value is
  // part of the call snapshot that the engine sends.
  ASSERT_TRUE(state().isSpeakerMuted(id));
  ASSERT_TRUE(done(controller().toggleSpeaker(id)).isSuccess());
  ASSERT_FALSE(state().isSpeakerMuted(id));
  engine->clearCommands();

  ASSERT_TRUE(done(controller().answer(id)).isSuccess());
  // The mirror of the microphone case: each control is remembered separately, so touching the
  // speaker leaves the microphone default in force.
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setMute(" + id + ", true)", "answer(" + id + ", null)"));
  EXPECT_FALSE(state().isSpeakerMuted(id));
}

TEST_F(SipControllerTest, TouchingAConnectedCallDoesNotCountForALaterRing) {
  connectLine(sipLine("L", "alice"));
  const std::string id = connectedIncoming("L", "sip:100@pbx.example");
  ASSERT_TRUE(done(controller().toggleSpeaker(id)).isSuccess());
  EXPECT_TRUE(state().isSpeakerMuted(id));
  ASSERT_TRUE(done(controller().toggleSpeaker(id)).isSuccess());
  EXPECT_FALSE(state().isSpeakerMuted(id));
  // Nothing was cleared before this check, so it also shows that bringing the call up sent no
  // speaker command of its own.
  EXPECT_THAT(
      engine->commandsOf("setSpeakerMuted"),
      ElementsAre("setSpeakerMuted(" + id + ", true)", "setSpeakerMuted(" + id + ", false)"));
}

TEST_F(SipControllerTest, AFailedSpeakerMuteLeavesTheSetUnchanged) {
  connectLine(sipLine("L", "alice"));
  const std::string id = connectedIncoming("L", "sip:100@pbx.example");
  // The set changes only once the engine has accepted the command, so after a refusal the state
  // still matches what is heard.
  engine->failNext("setSpeakerMuted", "No existe la llamada " + id);
  EXPECT_TRUE(done(controller().toggleSpeaker(id)).isError());
  EXPECT_FALSE(state().isSpeakerMuted(id));
}

TEST_F(SipControllerTest, TakeOverHoldsTheOthersThenUnmutesMicrophoneAndSpeaker) {
  connectLine(sipLine("L", "alice"));
  const std::string other = connectedIncoming("L", "sip:100@pbx.example");
  const std::string silent = connectedIncoming("L", "sip:101@pbx.example");
  // Muted at the engine and not through the controller, so taking over has to undo a mute
  // whichever way it was set.
  finish(engine->setMute(silent, true));
  (void)done(controller().toggleSpeaker(silent));
  settle();
  engine->clearCommands();

  ASSERT_TRUE(done(controller().takeOver(silent)).isSuccess());
  settle();
  // The other call is held before the microphone opens, so its party does not hear the operator
  // begin to speak.
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("setHold(" + other + ", true)", "setMute(" + silent + ", false)",
                          "setSpeakerMuted(" + silent + ", false)"));
  EXPECT_FALSE(state().isSpeakerMuted(silent));
  EXPECT_FALSE(state().calls.at(silent).muted);
}

// ---- Events and state ----

TEST_F(SipControllerTest, RegistrationEventsAreStoredAndAnUnregisteredOneRemovesTheLine) {
  (void)controller();
  LogWatch log;
  // This line was never connected through the controller, so no account is known for it and the
  // log falls back to the bare id.
  engine->setRegistration("ghost", RegistrationState::registered());
  settle();
  EXPECT_TRUE(state().isRegistered("ghost"));
  EXPECT_THAT(state().registeredIds(), ElementsAre("ghost"));

  engine->setRegistration("ghost", RegistrationState::failed("No se pudo registrar"));
  settle();
  EXPECT_EQ(state().registrationOf("ghost"), RegistrationState::failed("No se pudo registrar"));
  EXPECT_FALSE(state().anyRegistered());

  engine->setRegistration("ghost", RegistrationState::unregistered());
  settle();
  // The entry is erased, not stored as unregistered. registrationOf() gives unregistered for an id
  // it does not find, so readers see no difference and the map does not grow with old lines.
  EXPECT_EQ(state().registrations.find("ghost"), state().registrations.end());
  EXPECT_EQ(state().registrationOf("ghost"), RegistrationState::unregistered());
  EXPECT_THAT(log.lines("SIP"), ElementsAre("Registro ghost: registered",
                                            "Registro ghost: failed (No se pudo registrar)",
                                            "Registro ghost: unregistered"));
}

TEST_F(SipControllerTest, TheInitialStateTakesTheEnginesRegistrationsButNotItsCalls) {
  engine->setRegistration("early", RegistrationState::registered());
  (void)engine->incomingCall("early", "sip:100@pbx.example");
  // The first read of the state builds the controller, after the registration and the call were
  // made. The registration is there before anything is drained, so it was copied from the engine.
  EXPECT_TRUE(state().isRegistered("early"));  // built now, before the events arrive
  settle();
  // The call made before the controller existed is brought in neither by the initial copy nor by
  // the drain.
  EXPECT_TRUE(state().calls.empty());
}

TEST_F(SipControllerTest, TheCallControlLinesReadExactly) {
  LogWatch log;
  SipAccount tcp = sipLine("L", "alice");
  tcp.transport = SipTransport::tcp;
  tcp.port = 5080;
  // This exception carries a status, which the failure exposes as the text "401" and the log puts
  // in brackets after the type name.
  engine->failNext("registerAccount",
                   std::make_exception_ptr(SipException("Usuario o contraseña incorrectos", 401)));
  const auto refused = done(controller().connect(tcp, "secret"));
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.failure()->kind(), FailureKind::network);
  EXPECT_EQ(refused.failure()->message(), "Usuario o contraseña incorrectos");
  EXPECT_EQ(refused.failure()->code(), "401");
  engine->setRegistration("L", RegistrationState::failed("Usuario o contraseña incorrectos"));
  settle();
  connectLine(tcp);

  const std::string out = done(controller().call("200", "L")).valueOrNull()->id;
  settle();
  engine->connect(out);
  engine->update(out, {.muted = true});  // mute only: no line
  settle();
  // A sips address on the line's own domain is logged by its user part alone, "bob".
  const std::string in = engine->incomingCall("L", "sips:bob@pbx.example").id;
  settle();
  (void)done(controller().hangup(in));
  settle();

  // Matches the whole list in order, so an extra or missing line fails too. A call is logged when
  // its state changes, and hanging up a call that is still ringing ends it with "603 Decline".
  EXPECT_THAT(
      log.lines("SIP"),
      ElementsAre("Registrando alice@pbx.example (tcp, puerto 5080)",
                  "Registro alice@pbx.example: failed (Usuario o contraseña incorrectos)",
                  "Registrando alice@pbx.example (tcp, puerto 5080)",
                  "Registro alice@pbx.example: registering",
                  "Registro alice@pbx.example: registered",
                  "Llamada " + out + " outgoing por alice@pbx.example a 200: calling",
                  "Llamada " + out + " outgoing por alice@pbx.example a 200: connected",
                  "Llamada " + in + " incoming por alice@pbx.example de bob: incoming",
                  "Llamada " + in + " incoming por alice@pbx.example de bob: ended (603 Decline)"));
  EXPECT_THAT(log.lines("Error"),
              ElementsAre("SipException(401): Usuario o contraseña incorrectos"));
  // The password never reaches the log.
  for (const auto& entry : DiagnosticLog::instance().entries()) {
    EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
  }
}

TEST_F(SipControllerTest, ErrorsThatAreNotSipExceptionsBecomeUnknownFailures) {
  connectLine(sipLine("L", "alice"));
  const std::string id = connectedIncoming("L", "sip:100@pbx.example");
  // An error of another type takes the second path: the kind is unknown, there is no code, and the
  // log holds the bare message without a "SipException" prefix.
  engine->failNext("sendDtmf", std::make_exception_ptr(std::runtime_error("se rompió")));
  LogWatch log;
  const auto result = done(controller().sendDtmf(id, "1"));
  ASSERT_TRUE(result.isError());
  EXPECT_EQ(result.failure()->kind(), FailureKind::unknown);
  EXPECT_EQ(result.failure()->message(), "se rompió");
  EXPECT_EQ(result.failure()->code(), std::nullopt);
  EXPECT_THAT(log.lines("Error"), ElementsAre("se rompió"));
}

TEST_F(SipControllerTest, AMuteOnlyUpdateReplacesTheSnapshotWithoutALogLine) {
  connectLine(sipLine("L", "alice"));
  const std::string id = connectedIncoming("L", "sip:100@pbx.example");
  // Started after the call connected, so the lines written while it was set up do not count.
  LogWatch log;
  engine->update(id, {.muted = true});
  settle();
  EXPECT_TRUE(state().calls.at(id).muted);
  EXPECT_THAT(log.lines("SIP"), IsEmpty());
}

TEST_F(SipControllerTest, AnEndedCallLeavesTheStateAndBecomesLastEnded) {
  connectLine(sipLine("L", "alice"));
  const std::string first = connectedIncoming("L", "sip:100@pbx.example");
  const std::string second = connectedIncoming("L", "sip:101@pbx.example");
  // Mutes the speaker first, so the check further down can show that the id leaves the muted set
  // together with its call.
  ASSERT_TRUE(done(controller().toggleSpeaker(first)).isSuccess());
  ASSERT_TRUE(state().isSpeakerMuted(first));

  engine->endCall(first, "Colgada");
  settle();
  EXPECT_EQ(state().calls.find(first), state().calls.end());
  ASSERT_TRUE(state().lastEnded.has_value());
  EXPECT_EQ(state().lastEnded->id, first);
  EXPECT_FALSE(state().isSpeakerMuted(first));

  // A later update of another call keeps lastEnded.
  engine->update(second, {.muted = true});
  settle();
  EXPECT_EQ(state().lastEnded->id, first);
  // A failed call is treated like an ended one: it leaves the map and takes over lastEnded. The
  // two changes in one update, state and reason, arrive as a single snapshot.
  engine->update(second, {.state = CallState::failed, .endReason = std::string("486 Busy")});
  settle();
  EXPECT_EQ(state().lastEnded->id, second);
  EXPECT_TRUE(state().calls.empty());
}

TEST_F(SipControllerTest, ConnectRemembersTheAccountAndDisconnectUnregisters) {
  connectLine(sipLine("L", "alice"));
  EXPECT_THAT(engine->commandsOf("registerAccount"), ElementsAre("registerAccount(L, secret)"));
  EXPECT_TRUE(state().isRegistered("L"));
  LogWatch log;
  // Watch the log from here on: the unregistered event still needs the user name after the
  // registration entry is gone, so the account has to be kept apart from it.
  ASSERT_TRUE(done(controller().disconnect("L")).isSuccess());
  settle();
  EXPECT_FALSE(state().isRegistered("L"));
  // The line is still known by name after it went.
  EXPECT_THAT(log.lines("SIP"), ElementsAre("Registro alice@pbx.example: unregistered"));
}

TEST_F(SipControllerTest, ForwardedOperationsReachTheEngineAsGiven) {
  connectLine(sipLine("L", "alice"));
  const std::string id = connectedIncoming("L", "sip:100@pbx.example");
  engine->clearCommands();
  EXPECT_TRUE(done(controller().sendDtmf(id, "12#")).isSuccess());
  // The bad digit reaches the engine, as the command list below shows. The check belongs to the
  // engine, and the controller just turns its refusal into a failure.
  const auto invalid = done(controller().sendDtmf(id, "x"));
  ASSERT_TRUE(invalid.isError());
  EXPECT_EQ(invalid.failure()->message(), "DTMF inválido: x");
  EXPECT_TRUE(done(controller().blindTransfer(id, "300")).isSuccess());
  EXPECT_THAT(engine->commandTexts(),
              ElementsAre("sendDtmf(" + id + ", 12#)", "sendDtmf(" + id + ", x)",
                          "blindTransfer(" + id + ", 300)"));
}

// The library takes one DTMF sequence at a time: digits offered while one is
// going out are offered again until it is done, unlogged. A send it really
// refuses comes back at once, tried once and logged once; so does one the
// engine is still too busy for after every try.
TEST_F(SipControllerTest, DtmfWaitsOutASequenceStillGoingOutAndReportsARefusalAtOnce) {
  platform::ManualClock clock;
  connectLine(sipLine("L", "alice"));
  const std::string id = connectedIncoming("L", "sip:100@pbx.example");
  const std::string busyText = "No se pudo mandar el DTMF (¿hay otro envío en curso?)";
  // The retry depends on the exception's type, not on its text; a plain SipException is given up
  // at once, as the next part shows.
  auto busy = [&] { return std::make_exception_ptr(SipBusyException(busyText)); };

  engine->clearCommands();
  LogWatch log;
  // Refuses once, so the first offer is turned away and the second goes through.
  engine->failNext("sendDtmf", busy());
  auto waited = controller().sendDtmf(id, "1");
  settle();
  EXPECT_FALSE(waited.isDone()) << "it waits for the sequence going out";
  // One full interval makes the waiting send try again; settling alone does not, because the wait
  // is on the clock.
  clock.advance(SipController::kDtmfRetryMs);
  EXPECT_TRUE(done(waited).isSuccess());
  EXPECT_THAT(engine->commandsOf("sendDtmf"),
              ElementsAre("sendDtmf(" + id + ", 1)", "sendDtmf(" + id + ", 1)"));
  EXPECT_THAT(log.lines("Error"), ElementsAre()) << "nothing failed";

  // A refusal: once, at once, one log line.
  engine->clearCommands();
  engine->failNext("sendDtmf", "No se pudo mandar el DTMF");
  const auto refused = done(controller().sendDtmf(id, "2"));
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.failure()->message(), "No se pudo mandar el DTMF");
  // Ten intervals pass so that a retry left scheduled by mistake would have time to fire and be
  // counted.
  clock.advance(10 * SipController::kDtmfRetryMs);
  settle();
  EXPECT_EQ(engine->commandsOf("sendDtmf").size(), 1u) << "not offered again";
  EXPECT_THAT(log.lines("Error"), ElementsAre("SipException: No se pudo mandar el DTMF"));

  // A call that is gone, and digits the engine cannot send, likewise.
  engine->clearCommands();
  engine->endCall(id);
  settle();
  EXPECT_TRUE(done(controller().sendDtmf(id, "3")).isError());
  EXPECT_TRUE(done(controller().sendDtmf("otra", "x")).isError());
  // Two sends, two commands: one for the ended call and one for an id that never existed. Neither
  // was repeated.
  EXPECT_EQ(engine->commandsOf("sendDtmf").size(), 2u);

  // Still busy after every try: told once then.
  const std::string other = connectedIncoming("L", "sip:101@pbx.example");
  engine->clearCommands();
  engine->failAlways("sendDtmf", busy());
  // A fresh watch, so the error lines of the earlier parts are not counted here.
  LogWatch busyLog;
  auto gaveUp = controller().sendDtmf(other, "4");
  // The first try goes out at once, so reaching the limit takes one wait fewer than there are
  // tries. The loop advances once more than needed, and the exact command count below would catch
  // a try too many.
  for (int i = 0; i < SipController::kDtmfTries; ++i) clock.advance(SipController::kDtmfRetryMs);
  ASSERT_TRUE(done(gaveUp).isError());
  EXPECT_EQ(done(gaveUp).failure()->message(), busyText);
  EXPECT_EQ(engine->commandsOf("sendDtmf").size(), std::size_t(SipController::kDtmfTries));
  EXPECT_EQ(busyLog.lines("Error").size(), 1u);
  // failAlways stays in force until it is cleared.
  engine->clearFailures();
}

TEST_F(SipControllerTest, AfterDisposeNoEventReachesTheController) {
  // Built by hand so the test decides when it is disposed. The two functions stand where the
  // container's providers would be: no call is marked as automated and no line has mute defaults.
  auto own = std::make_shared<SipController>(
      engine, [](const std::string&) { return false; },
      [](const std::string&) { return CallMuteDefaults{}; });
  engine->setRegistration("L", RegistrationState::registered());
  settle();
  ASSERT_TRUE(own->state().isRegistered("L"));
  // Must end the subscription to the engine, which is shared and lives on; an event delivered
  // later would otherwise reach a disposed controller.
  own->dispose();
  engine->setRegistration("L", RegistrationState::unregistered());
  (void)engine->incomingCall("L", "sip:100@pbx.example");
  settle();
  // The state can still be read and stays as it was at disposal: the line is shown registered
  // although the engine has dropped it, and the new call is missing.
  EXPECT_TRUE(own->state().isRegistered("L"));
  EXPECT_TRUE(own->state().calls.empty());
}

}  // namespace
