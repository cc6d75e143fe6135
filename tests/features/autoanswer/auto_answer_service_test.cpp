// The answering machine at run time, on the fake engine and a manual clock,
// with the services started as the program starts them.
#include "src/features/autoanswer/presentation/auto_answer_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/manual_clock.h"
#include "src/app_services.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/data/secret_store.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/autoanswer/data/voice_messages_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "tests/support/app_container.h"
#include "tests/support/error_capture.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::FakeSipEngine;
using testing_support::StorageTestEnv;

constexpr const char* kLine = "acc-1";
constexpr const char* kOtherLine = "acc-2";

// Public: the tables of cases set the fixture up through a reference to it.
class AutoAnswerServiceTest : public ::testing::Test {
 public:
  AutoAnswerServiceTest() {
    testing_support::useEngine(container, engine);
    container.overrideWith(secretStoreProvider, [](platform::state::Ref&) {
      return std::shared_ptr<SecretStore>(std::make_shared<MemorySecretStore>());
    });
    container.overrideWith(audioFileExistsProvider, [this](platform::state::Ref&) {
      return std::function<bool(const std::string&)>(
          [this](const std::string& path) { return files.count(path) != 0; });
    });
    awaitTask(startAppServices(container));
    settle();
    statusWatch = container.listen(autoAnswerStatusProvider, [this](const auto&, const auto& next) {
      auto it = next.find(watched);
      statuses.push_back(it == next.end() ? "-" : it->second);
    });
  }
  ~AutoAnswerServiceTest() override {
    statusWatch.cancel();
    container.dispose();
    settle();
  }

  static void settle() { testing_support::settleApp(); }
  void advance(int ms) {
    clock.advance(ms);
    settle();
  }

  // The line's machine, with the general greeting in place and its file there.
  void machine(const std::string& lineId, AutoAnswerConfig config) {
    config.enabled = true;
    awaitTask(container.notifier(autoAnswerProvider).save(lineId, config));
    if (!container.read(greetingsProvider).general()) {
      awaitTask(container.notifier(greetingsProvider)
                    .save(Greeting{"gr-1", "General", greetingPath, std::chrono::seconds(3)}));
      files.insert(greetingPath);
    }
  }
  AutoAnswerConfig after(AfterMessage what, int delaySeconds = 15, int maxRecord = 60) {
    return AutoAnswerConfig{true, delaySeconds, what, maxRecord, std::nullopt};
  }

  SipCall ring(const std::string& lineId = kLine) {
    SipCall call = engine->incomingCall(lineId, "sip:juan@pbx.example", "Juan");
    watched = call.id;
    settle();
    return call;
  }
  // A call of the operator's, connected.
  SipCall talking() {
    SipCall call = engine->incomingCall(kOtherLine, "sip:ana@pbx.example");
    awaitTask(container.notifier(sipControllerProvider).answer(call.id));
    settle();
    engine->clearCommands();
    return call;
  }
  void end(const std::string& callId) {
    engine->endCall(callId);
    settle();
  }

  std::vector<std::string> commandsOn(const std::string& callId) {
    std::vector<std::string> out;
    for (const auto& c : engine->commands()) {
      if (!c.args.empty() && c.args[0] == callId) out.push_back(c.text());
    }
    return out;
  }
  std::optional<CallState> stateOf(const std::string& callId) {
    auto call = engine->callById(callId);
    return call ? std::optional(call->state) : std::nullopt;
  }
  bool automated(const std::string& callId) {
    return container.read(automatedCallsProvider).count(callId) != 0;
  }
  std::optional<AutoHandled> markOf(const std::string& callId) {
    for (const CallLogEntry& entry : container.read(callHistoryProvider)) {
      if (entry.callId() == callId) return entry.autoHandled();
    }
    ADD_FAILURE() << "no history entry for " << callId;
    return std::nullopt;
  }
  const std::vector<VoiceMessage>& messages() { return container.read(voiceMessagesProvider); }
  std::vector<std::string> machineLines() const {
    std::vector<std::string> out;
    for (const std::string& line : debug.lines) {
      if (line.rfind("[Tavrin Contestador] ", 0) == 0) out.push_back(line);
    }
    return out;
  }

  // The greeting sequence of a call that connects when answered.
  std::vector<std::string> greetingSteps(const std::string& id,
                                         const std::string& recordTo = "null") const {
    return {"answer(" + id + ", " + recordTo + ")", "setMute(" + id + ", true)",
            "setSpeakerMuted(" + id + ", true)", "playToCall(" + id + ", " + greetingPath + ")"};
  }
  static std::vector<std::string> plus(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  platform::ManualClock clock;
  StorageTestEnv env;
  // Inside the audio directory, where the greetings live; no file needed.
  const std::string greetingPath = audioDir() + "/grabaciones/saludo.wav";
  testing_support::DebugCapture debug;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::set<std::string> files;
  platform::state::Container container;
  platform::Subscription statusWatch;
  std::string watched;                // the call last rung
  std::vector<std::string> statuses;  // its status after each change ("-": none)
};

// ---------------------------------------------------------------- when it starts

TEST_F(AutoAnswerServiceTest, EachStartConditionKeepsTheMachineAway) {
  struct Case {
    const char* name;
    std::function<void(AutoAnswerServiceTest&)> setUp;
    bool answers;
  };
  const Case cases[] = {
      {"machine on, stored mode normal, greeting and file", [](auto&) {}, true},
      {"no configuration for the line",
       [](auto& t) { awaitTask(t.container.notifier(autoAnswerProvider).remove(kLine)); }, false},
      {"machine off",
       [](auto& t) {
         auto& machines = t.container.notifier(autoAnswerProvider);
         awaitTask(machines.save(kLine, machines.of(kLine).copyWith({.enabled = false})));
       },
       false},
      {"the line is in do-not-disturb",
       [](auto& t) {
         awaitTask(t.container.notifier(lineModesProvider).set(kLine, LineMode::doNotDisturb));
       },
       false},
      {"the line is in silent answer",
       [](auto& t) {
         awaitTask(t.container.notifier(lineModesProvider).set(kLine, LineMode::silentAnswer));
       },
       false},
      {"no greeting at all",
       [](auto& t) { awaitTask(t.container.notifier(greetingsProvider).remove("gr-1")); }, false},
      {"its own greeting deleted: the general one plays",
       [](auto& t) {
         auto& machines = t.container.notifier(autoAnswerProvider);
         awaitTask(machines.save(kLine, machines.of(kLine).copyWith({.greetingId = "gr-gone"})));
       },
       true},
      {"the greeting's file is missing", [](auto& t) { t.files.clear(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine(kLine, after(AfterMessage::hangUp, 5));
    c.setUp(*this);
    engine->clearCommands();
    const SipCall call = ring();
    advance(5000);
    if (c.answers) {
      EXPECT_THAT(commandsOn(call.id),
                  testing::ElementsAreArray(
                      plus(greetingSteps(call.id), {"hangup(" + call.id + ", false)"})));
    } else {
      // Do-not-disturb and silent answer are the line-mode service's business.
      EXPECT_THAT(engine->commandsOf("playToCall"), IsEmpty());
      EXPECT_THAT(statuses, IsEmpty());
    }
    statuses.clear();
    if (engine->callById(call.id)) end(call.id);
    awaitTask(container.notifier(lineModesProvider).set(kLine, LineMode::normal));
    files.insert(greetingPath);
  }
}

TEST_F(AutoAnswerServiceTest, AnOutgoingCallIsNeverAnswered) {
  machine(kLine, after(AfterMessage::hangUp, 0));
  engine->setRegistration(kLine, RegistrationState::registered());
  const SipCall call = awaitTask(engine->call("1001", kLine));
  engine->clearCommands();
  settle();
  advance(1000);
  EXPECT_THAT(engine->commands(), IsEmpty());
  end(call.id);
}

TEST_F(AutoAnswerServiceTest, TheDelayRunsFromTheFirstRingAndFurtherUpdatesDoNotRestartIt) {
  machine(kLine, after(AfterMessage::hangUp, 15));
  const SipCall call = ring();
  advance(10'000);
  engine->update(call.id, {.muted = true});  // another ringing update
  settle();
  advance(4'999);
  EXPECT_THAT(commandsOn(call.id), IsEmpty());
  advance(1);
  EXPECT_EQ(commandsOn(call.id).front(), "answer(" + call.id + ", null)");
}

TEST_F(AutoAnswerServiceTest, ADelayOfZeroAnswersOnTheNextTurn) {
  machine(kLine, after(AfterMessage::hangUp, 0));
  const SipCall call = ring();
  EXPECT_THAT(commandsOn(call.id), IsEmpty()) << "not inside the ringing update itself";
  advance(0);
  EXPECT_THAT(
      commandsOn(call.id),
      testing::ElementsAreArray(plus(greetingSteps(call.id), {"hangup(" + call.id + ", false)"})));
}

TEST_F(AutoAnswerServiceTest, HangUpPlaysTheGreetingMutedAndMarksTheHistory) {
  machine(kLine, after(AfterMessage::hangUp, 15));
  const SipCall call = ring();
  advance(15'000);
  EXPECT_EQ(stateOf(call.id), std::nullopt);
  EXPECT_THAT(statuses, ElementsAre(kStatusPlaying, "-"));
  EXPECT_FALSE(automated(call.id));
  EXPECT_EQ(markOf(call.id), AutoHandled::answeringMachine);
  EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(AutoAnswerServiceTest, TheOperatorAnsweringDuringTheDelayCancelsIt) {
  machine(kLine, after(AfterMessage::hangUp, 15));
  const SipCall call = ring();
  advance(5'000);
  awaitTask(container.notifier(sipControllerProvider).answer(call.id));
  settle();
  advance(20'000);
  EXPECT_THAT(commandsOn(call.id), ElementsAre("answer(" + call.id + ", null)"));
  EXPECT_EQ(stateOf(call.id), CallState::connected);
  EXPECT_THAT(statuses, IsEmpty());
  end(call.id);
  EXPECT_EQ(markOf(call.id), std::nullopt);
}

TEST_F(AutoAnswerServiceTest, TheCallerHangingUpDuringTheDelayLeavesNoTrace) {
  machine(kLine, after(AfterMessage::hangUp, 15));
  const SipCall call = ring();
  advance(5'000);
  end(call.id);
  advance(20'000);
  EXPECT_THAT(commandsOn(call.id), IsEmpty());
  EXPECT_EQ(markOf(call.id), std::nullopt);
}

TEST_F(AutoAnswerServiceTest, TheConfigurationInForceWhenTheDelayStartedIsTheOneUsed) {
  machine(kLine, after(AfterMessage::record, 15, 30));
  const SipCall call = ring();
  advance(5'000);
  machine(kLine, after(AfterMessage::hangUp, 1));
  advance(10'000);
  EXPECT_THAT(commandsOn(call.id),
              testing::ElementsAreArray(plus(
                  greetingSteps(call.id, voiceMessagePathFor(call.id)),
                  {"startRecording(" + call.id + ")"})));
  EXPECT_THAT(statuses, ElementsAre(kStatusPlaying, kStatusRecording));
  end(call.id);
}

TEST_F(AutoAnswerServiceTest, WithOneCallAtATimeTheOperatorsCallKeepsTheMachineAway) {
  awaitTask(container.notifier(autoAnswerOneAtATimeProvider).set(true));
  machine(kLine, after(AfterMessage::hangUp, 5));
  const SipCall mine = talking();
  const SipCall call = ring();
  advance(10'000);
  EXPECT_THAT(commandsOn(call.id), IsEmpty());
  EXPECT_EQ(stateOf(call.id), CallState::incoming);
  EXPECT_FALSE(automated(call.id));
  end(call.id);
  EXPECT_EQ(markOf(call.id), std::nullopt);
  end(mine.id);
}

TEST_F(AutoAnswerServiceTest, TheOperatorsCallIsNotHeldForTheMachinesCall) {
  machine(kLine, after(AfterMessage::record, 5));
  const SipCall mine = talking();
  const SipCall call = ring();
  advance(5'000);
  EXPECT_TRUE(automated(call.id));
  EXPECT_EQ(stateOf(call.id), CallState::connected);
  EXPECT_EQ(stateOf(mine.id), CallState::connected);
  EXPECT_THAT(commandsOn(mine.id), IsEmpty());
  end(call.id);
  end(mine.id);
}

// ---------------------------------------------------------------- the greeting and after

TEST_F(AutoAnswerServiceTest, TheCallEndingDuringTheGreetingEndsTheSequence) {
  machine(kLine, after(AfterMessage::record, 5));
  platform::Completer<void> playing = engine->pauseNext("playToCall");
  const SipCall call = ring();
  advance(5'000);
  EXPECT_THAT(statuses, ElementsAre(kStatusPlaying));
  end(call.id);
  playing.complete();
  settle();
  EXPECT_THAT(engine->commandsOf("startRecording"), IsEmpty());
  EXPECT_THAT(statuses, ElementsAre(kStatusPlaying, "-"));
  EXPECT_EQ(markOf(call.id), AutoHandled::answeringMachine);
  EXPECT_THAT(messages(), IsEmpty()) << "nothing was recorded";
}

TEST_F(AutoAnswerServiceTest, TheRecordingLimitStopsTheRecordingAndHangsUp) {
  machine(kLine, after(AfterMessage::record, 5, 30));
  const SipCall call = ring();
  advance(5'000);
  const VelkiraDateTime recordingStart = VelkiraDateTime::now();
  // Muted both ways while the caller speaks: the engine records a call
  // answered into a file in full, speaker muted or not.
  EXPECT_TRUE(engine->callById(call.id)->muted);
  EXPECT_TRUE(engine->speakerMuted(call.id));
  advance(29'999);
  EXPECT_THAT(engine->commandsOf("stopRecording"), IsEmpty());
  advance(1);
  EXPECT_THAT(commandsOn(call.id),
              testing::ElementsAreArray(plus(
                  greetingSteps(call.id, voiceMessagePathFor(call.id)),
                  {"startRecording(" + call.id + ")", "stopRecording(" + call.id + ")",
                   "hangup(" + call.id + ", false)"})));
  EXPECT_EQ(markOf(call.id), AutoHandled::answeringMachine);
  ASSERT_EQ(messages().size(), 1u);
  const VoiceMessage& message = messages()[0];
  EXPECT_EQ(message.id, call.id);
  EXPECT_EQ(message.accountId, kLine);
  EXPECT_EQ(message.remoteUser, "juan");
  EXPECT_EQ(message.remoteDisplayName, "Juan");
  EXPECT_EQ(message.receivedAt, recordingStart);
  EXPECT_EQ(message.duration, std::chrono::seconds(30));
  EXPECT_EQ(message.path, voiceMessagePathFor(call.id));
  EXPECT_FALSE(message.heard);
}

TEST_F(AutoAnswerServiceTest, ACallerWhoHangsUpFirstLeavesTheirMessageAndTheLimitDiesWithTheCall) {
  machine(kLine, after(AfterMessage::record, 5, 60));
  const std::size_t timersBefore = clock.pendingTimers();
  const SipCall call = ring();
  advance(5'000);
  advance(20'000);
  end(call.id);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].duration, std::chrono::seconds(20));
  EXPECT_EQ(clock.pendingTimers(), timersBefore) << "the recording limit went with the call";
  engine->clearCommands();
  advance(60'000);
  EXPECT_THAT(engine->commands(), IsEmpty());
}

TEST_F(AutoAnswerServiceTest, KeepOpenHandsTheCallToTheOperatorHeldBesideTheirOwn) {
  machine(kLine, after(AfterMessage::keepOpen, 5));
  const SipCall mine = talking();
  const SipCall call = ring();
  advance(5'000);
  EXPECT_THAT(commandsOn(call.id),
              testing::ElementsAreArray(
                  plus(greetingSteps(call.id),
                       {"setHold(" + call.id + ", true)", "setMute(" + call.id + ", false)",
                        "setSpeakerMuted(" + call.id + ", false)"})));
  EXPECT_EQ(stateOf(call.id), CallState::held);
  EXPECT_FALSE(engine->callById(call.id)->muted);
  EXPECT_FALSE(engine->speakerMuted(call.id));
  EXPECT_FALSE(automated(call.id));
  EXPECT_EQ(container.read(autoAnswerStatusProvider).at(call.id), kStatusKeptOpen);
  end(call.id);
  EXPECT_EQ(markOf(call.id), std::nullopt) << "the operator's call from then on";
  EXPECT_THAT(container.read(autoAnswerStatusProvider), IsEmpty());
  end(mine.id);
}

TEST_F(AutoAnswerServiceTest, KeepOpenAloneStaysConnectedAndUnmuted) {
  machine(kLine, after(AfterMessage::keepOpen, 5));
  const SipCall call = ring();
  advance(5'000);
  EXPECT_EQ(stateOf(call.id), CallState::connected);
  EXPECT_THAT(engine->commandsOf("setHold"), IsEmpty());
  EXPECT_FALSE(engine->callById(call.id)->muted);
  EXPECT_THAT(statuses, ElementsAre(kStatusPlaying, kStatusKeptOpen));
  end(call.id);
}

// ---------------------------------------------------------------- failures

TEST_F(AutoAnswerServiceTest, ARefusedAnswerLeavesTheCallRingingForTheOperator) {
  machine(kLine, after(AfterMessage::hangUp, 5));
  engine->failNext("answer", "No se pudo atender");
  const SipCall call = ring();
  advance(5'000);
  EXPECT_THAT(machineLines(),
              ElementsAre("[Tavrin Contestador] " + call.id + ": No se pudo atender"));
  EXPECT_EQ(stateOf(call.id), CallState::incoming);
  EXPECT_FALSE(automated(call.id)) << "the operator's answer applies the usual rules";
  EXPECT_THAT(container.read(autoAnswerStatusProvider), IsEmpty());

  // The operator takes it with the mute defaults and holds like any call.
  awaitTask(container.notifier(sipControllerProvider).answer(call.id));
  settle();
  EXPECT_EQ(stateOf(call.id), CallState::connected);
  end(call.id);
  EXPECT_EQ(markOf(call.id), std::nullopt);
}

TEST_F(AutoAnswerServiceTest, AGreetingThatCannotPlayGivesTheCallBackUnmuted) {
  machine(kLine, after(AfterMessage::hangUp, 5));
  const SipCall mine = talking();
  engine->failNext("playToCall", "No existe el archivo " + greetingPath);
  const SipCall call = ring();
  advance(5'000);
  EXPECT_THAT(machineLines(), ElementsAre("[Tavrin Contestador] " + call.id +
                                          ": No existe el archivo " + greetingPath));
  EXPECT_THAT(statuses, ElementsAre(kStatusPlaying, "-"));
  EXPECT_FALSE(automated(call.id));
  EXPECT_FALSE(engine->callById(call.id)->muted);
  EXPECT_FALSE(engine->speakerMuted(call.id));
  EXPECT_EQ(stateOf(call.id), CallState::held) << "beside the operator's call";
  EXPECT_EQ(stateOf(mine.id), CallState::connected);
  EXPECT_THAT(engine->commandsOf("hangup"), IsEmpty());
  end(call.id);
  EXPECT_EQ(markOf(call.id), std::nullopt);
  end(mine.id);
}

TEST_F(AutoAnswerServiceTest, ACallThatDoesNotConnectWithinTenSecondsIsLeftAlone) {
  machine(kLine, after(AfterMessage::hangUp, 5));
  platform::Completer<void> answering = engine->pauseNext("answer");
  const SipCall call = ring();
  advance(5'000);
  advance(kConnectWaitMs);
  answering.complete();  // the answer goes through late
  settle();
  EXPECT_EQ(stateOf(call.id), CallState::connected);
  EXPECT_THAT(engine->commandsOf("playToCall"), IsEmpty());
  EXPECT_THAT(machineLines(), IsEmpty()) << "the time-out is silent";
  EXPECT_FALSE(automated(call.id));
  EXPECT_THAT(container.read(autoAnswerStatusProvider), IsEmpty());
  end(call.id);
  EXPECT_EQ(markOf(call.id), std::nullopt);
}

// ---------------------------------------------------------------- lifetime

TEST_F(AutoAnswerServiceTest, DisposingCancelsTheDelayAndTheRecordingLimit) {
  machine(kLine, after(AfterMessage::record, 5, 30));
  const SipCall recording = ring();
  advance(5'000);
  machine(kLine, after(AfterMessage::hangUp, 5));
  const SipCall waiting = ring();
  container.read(autoAnswerServiceProvider)->dispose();
  engine->clearCommands();
  advance(60'000);
  EXPECT_THAT(engine->commands(), IsEmpty());
  EXPECT_EQ(stateOf(waiting.id), CallState::incoming);
  end(recording.id);
  end(waiting.id);
}

TEST_F(AutoAnswerServiceTest, ASequenceOutlivingTheServiceStopsQuietly) {
  machine(kLine, after(AfterMessage::hangUp, 5));
  platform::Completer<void> playing = engine->pauseNext("playToCall");
  const SipCall call = ring();
  advance(5'000);
  testing_support::ErrorCapture errors;
  statusWatch.cancel();
  container.dispose();
  playing.complete();
  settle();
  advance(60'000);
  EXPECT_THAT(engine->commandsOf("hangup"), IsEmpty());
  EXPECT_THAT(errors.errors, IsEmpty());
}

}  // namespace
}  // namespace tavrin
