#include "src/features/autoanswer/presentation/auto_answer_service.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/async/main_context.h"
#include "platform/core/debug.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/autoanswer/data/voice_messages_notifier.h"
#include "src/features/call/data/call_update_dispatcher.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"

namespace tavrin {

namespace {

constexpr const char* kTag = "[Tavrin Contestador] ";

// Seconds of a stored setting as timer milliseconds; stored values are used as
// they are, only kept within what a timer can take.
int secondsToMs(int seconds) {
  return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{seconds} * 1000, 0, INT32_MAX));
}

platform::Task<void> stopAndHangUp(std::shared_ptr<SipEngine> engine, std::string callId) {
  try {
    co_await engine->stopRecording(callId);
    co_await engine->hangup(callId, false);
  } catch (const SipException&) {
    // The call went its own way meanwhile.
  }
}

}  // namespace

AutoAnswerService::AutoAnswerService(platform::state::Container& container)
    : container_(container), engine_(container.read(sipEngineProvider)) {
  // Read once so that the stored values are loaded before the first call rings.
  container_.read(autoAnswerProvider);
  container_.read(greetingsProvider);
  container_.read(lineModesProvider);
  container_.read(autoAnswerOneAtATimeProvider);
  sub_ = container_.read(callUpdateDispatcherProvider)
             ->listen(CallUpdateStage::answeringMachine,
                      [this](const SipCall& call) { onCall(call); });
}

AutoAnswerService::~AutoAnswerService() {
  life_.reset();
  dispose();
}

void AutoAnswerService::dispose() {
  disposed_ = true;
  sub_.cancel();
  delays_.clear();
  recordLimits_.clear();
  endConnectWaits();
}

// ---- Call updates ----

void AutoAnswerService::onCall(const SipCall& call) {
  if (disposed_) return;
  const std::string& id = call.id;
  if (auto wait = connectWaits_.find(id);
      wait != connectWaits_.end() && (call.state == CallState::connected || call.isOver())) {
    // The sequence goes on once every stage has heard this update: what it does
    // next (giving the call back to the operator, say) must not change how call
    // control treats this very update.
    platform::scheduleMicrotask([done = wait->second.done, call]() mutable {
      done.complete(std::optional<SipCall>(call));
    });
    connectWaits_.erase(wait);
  }
  if (call.state != CallState::incoming) {
    delays_.erase(id);
    if (call.isOver()) platform::detach(finish(call));
    return;
  }
  startDelay(call);
}

void AutoAnswerService::startDelay(const SipCall& call) {
  const std::string& id = call.id;
  if (call.direction != CallDirection::incoming) return;
  if (delays_.count(id) != 0) return;
  if (handled_.count(id) != 0) return;

  const auto& configs = container_.read(autoAnswerProvider);
  auto entry = configs.find(call.accountId);
  if (entry == configs.end() || !entry->second.enabled) return;
  const AutoAnswerConfig config = entry->second;

  // A line in another mode (do-not-disturb, auto-answer, ...) is not the machine's.
  const auto& modes = container_.read(lineModesProvider);
  if (auto mode = modes.find(call.accountId);
      mode != modes.end() && mode->second != LineMode::normal) {
    return;
  }

  const std::optional<Greeting> greeting = container_.read(greetingsProvider).forConfig(config);
  if (!greeting) return;
  if (!container_.read(audioFileExistsProvider)(greeting->path)) return;

  delays_[id] = platform::Timer::once(
      secondsToMs(config.delaySeconds),
      [this, id, config, path = greeting->path] { platform::detach(answer(id, config, path)); });
}

// ---- The answer sequence ----

platform::Task<void> AutoAnswerService::answer(std::string callId, AutoAnswerConfig config,
                                               std::string greetingPath) {
  const std::weak_ptr<int> life = life_;
  const std::shared_ptr<SipEngine> engine = engine_;
  delays_.erase(callId);

  const std::optional<SipCall> ringing = activeCall(callId);
  if (!ringing || ringing->state != CallState::incoming) co_return;
  // The operator is busy with another call: this one rings on for them.
  if (container_.read(autoAnswerOneAtATimeProvider) && otherCallInProgress(callId)) co_return;

  handled_.insert(callId);
  setAutomated(callId, true);

  bool answered = false;  // the engine took the answer: the call may be muted
  bool failed = false;
  try {
    platform::Task<std::optional<SipCall>> connected = waitForConnect(callId);
    std::optional<std::string> recordTo;
    if (config.after == AfterMessage::record) recordTo = voiceMessagePathFor(callId);
    co_await engine->answer(callId, recordTo);
    if (life.expired()) co_return;
    answered = true;

    const std::optional<SipCall> update = co_await connected;
    if (life.expired()) co_return;
    if (!update) {
      // It never connected: nothing is played, the operator may still take it.
      setStatus(callId, std::nullopt);
      co_await release(callId, answered);
      co_return;
    }
    if (update->isOver()) co_return;  // the finish steps do the rest

    co_await engine->setMute(callId, true);
    co_await engine->setSpeakerMuted(callId, true);
    if (life.expired()) co_return;
    setStatus(callId, kStatusPlaying);
    co_await engine->playToCall(callId, greetingPath);
    if (life.expired() || !activeCall(callId)) co_return;

    switch (config.after) {
      case AfterMessage::record:
        setStatus(callId, kStatusRecording);
        recordingStarts_[callId] = VelkiraDateTime::now();
        // Both mutes stay: a call answered into a record file is recorded in
        // full while the operator hears nothing of it.
        co_await engine->startRecording(callId);
        if (life.expired()) co_return;
        startRecordLimit(callId, config.maxRecordSeconds);
        break;
      case AfterMessage::keepOpen:
        handled_.erase(callId);
        setAutomated(callId, false);
        setStatus(callId, kStatusKeptOpen);
        if (disposed_) co_return;
        if (otherOperatorCallConnected(callId)) co_await engine->setHold(callId, true);
        co_await engine->setMute(callId, false);
        co_await engine->setSpeakerMuted(callId, false);
        break;
      case AfterMessage::hangUp:
        setStatus(callId, std::nullopt);
        co_await engine->hangup(callId, false);
        break;
    }
  } catch (const SipException& e) {
    platform::debugPrint(kTag + callId + ": " + e.message());
    failed = true;
  } catch (const AudioFileError& e) {
    // A call id that cannot name a message file: nothing can be recorded.
    platform::debugPrint(kTag + callId + ": " + e.what());
    failed = true;
  }
  if (!failed || life.expired()) co_return;
  connectWaits_.erase(callId);
  recordingStarts_.erase(callId);
  setStatus(callId, std::nullopt);
  co_await release(callId, answered);
}

platform::Task<void> AutoAnswerService::release(std::string callId, bool answered) {
  const std::shared_ptr<SipEngine> engine = engine_;
  handled_.erase(callId);
  setAutomated(callId, false);
  if (disposed_ || !answered || !activeCall(callId)) co_return;
  try {
    if (otherOperatorCallConnected(callId)) co_await engine->setHold(callId, true);
    co_await engine->setMute(callId, false);
    co_await engine->setSpeakerMuted(callId, false);
  } catch (const SipException&) {
    // The call ended meanwhile.
  }
}

platform::Task<std::optional<SipCall>> AutoAnswerService::waitForConnect(
    const std::string& callId) {
  ConnectWait& wait = connectWaits_[callId];
  wait.done = {};
  platform::Task<std::optional<SipCall>> task = wait.done.task();
  wait.timeout = platform::Timer::once(kConnectWaitMs, [this, callId] {
    auto it = connectWaits_.find(callId);
    if (it == connectWaits_.end()) return;
    platform::Completer<std::optional<SipCall>> done = it->second.done;
    connectWaits_.erase(it);
    done.complete(std::optional<SipCall>());
  });
  return task;
}

void AutoAnswerService::endConnectWaits() {
  // A sequence still waiting resumes as after the time-out and stops there.
  std::map<std::string, ConnectWait> waits = std::move(connectWaits_);
  connectWaits_.clear();
  for (auto& [callId, wait] : waits) {
    wait.timeout.cancel();
    if (!wait.done.isCompleted()) wait.done.complete(std::optional<SipCall>());
  }
}

void AutoAnswerService::startRecordLimit(const std::string& callId, int seconds) {
  recordLimits_[callId] = platform::Timer::once(secondsToMs(seconds), [this, callId] {
    recordLimits_.erase(callId);
    if (!activeCall(callId)) return;
    platform::detach(stopAndHangUp(engine_, callId));
  });
}

// ---- The end of a call ----

platform::Task<void> AutoAnswerService::finish(SipCall call) {
  if (disposed_) co_return;
  const std::weak_ptr<int> life = life_;
  const std::string id = call.id;
  recordLimits_.erase(id);
  setStatus(id, std::nullopt);
  setAutomated(id, false);

  std::optional<VoiceMessage> message;
  if (auto start = recordingStarts_.find(id); start != recordingStarts_.end()) {
    const VelkiraDateTime receivedAt = start->second;
    recordingStarts_.erase(start);
    const platform::TimePoint end = call.endedAt.value_or(platform::now());
    const std::int64_t endMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(end.time_since_epoch()).count();
    try {
      message = VoiceMessage{
          .id = id,
          .accountId = call.accountId,
          .remoteUser = call.remoteUser(),
          .remoteDisplayName = call.remoteDisplayName,
          .receivedAt = receivedAt,
          .duration = std::chrono::microseconds(
              std::max<std::int64_t>(0, endMicros - receivedAt.microsecondsSinceEpoch())),
          .path = voiceMessagePathFor(id),
          .heard = false,
      };
    } catch (const AudioFileError&) {
      // No file can have been recorded for such an id.
    }
  }

  if (handled_.erase(id) != 0) {
    co_await container_.notifier(callHistoryProvider).markAutoAnswered(id);
    if (life.expired() || container_.disposed()) co_return;
  }
  if (message) co_await container_.notifier(voiceMessagesProvider).add(std::move(*message));
}

// ---- Helpers ----

std::optional<SipCall> AutoAnswerService::activeCall(const std::string& callId) const {
  for (const SipCall& call : engine_->activeCalls()) {
    if (call.id == callId) return call;
  }
  return std::nullopt;
}

bool AutoAnswerService::otherCallInProgress(const std::string& callId) const {
  for (const SipCall& call : engine_->activeCalls()) {
    if (call.id != callId && call.state != CallState::incoming) return true;
  }
  return false;
}

bool AutoAnswerService::otherOperatorCallConnected(const std::string& callId) {
  const CallIdSet& automated = container_.read(automatedCallsProvider);
  for (const SipCall& call : engine_->activeCalls()) {
    if (call.id != callId && call.state == CallState::connected && automated.count(call.id) == 0) {
      return true;
    }
  }
  return false;
}

void AutoAnswerService::setStatus(const std::string& callId, std::optional<std::string> text) {
  if (disposed_) return;
  auto& statuses = container_.notifier(autoAnswerStatusProvider);
  const auto it = statuses.state().find(callId);
  if (!text) {
    if (it == statuses.state().end()) return;
    OrderedMap<std::string> next = statuses.state();
    next.erase(callId);
    statuses.set(std::move(next));
    return;
  }
  OrderedMap<std::string> next = statuses.state();
  next[callId] = std::move(*text);
  statuses.set(std::move(next));
}

void AutoAnswerService::setAutomated(const std::string& callId, bool on) {
  if (disposed_) return;
  auto& calls = container_.notifier(automatedCallsProvider);
  if ((calls.state().count(callId) != 0) == on) return;
  calls.set(withMember(calls.state(), callId, on));
}

}  // namespace tavrin
