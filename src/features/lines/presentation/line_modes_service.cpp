/*
 * Applies a line's mode to its incoming calls as their updates arrive from the dispatcher. onCall
 * is the entry point: it cleans up after ended calls, hangs up auto-hang-up calls once they
 * connect, and judges a newly ringing call by the mode of its account. The shared sets and the
 * history mark are dealt with first, and only then is a detached coroutine started to command the
 * engine. handledCalls_ and hangupOnConnect_ carry what must be remembered between two updates of
 * the same call.
 */
#include "src/features/lines/presentation/line_modes_service.h"

#include <utility>

#include "platform/core/debug.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/call/data/call_update_dispatcher.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"

namespace tavrin {

namespace {

// Awaits the engine steps; an engine refusal only leaves a debug line, any other
// error goes on to the unhandled-error log.
platform::Task<void> safely(platform::Task<void> steps) {
  try {
    co_await steps;
  } catch (const SipException& e) {
    platform::debugPrint("[Tavrin Líneas] " + e.message());
  }
}

// Both parameters are taken by value because the task is detached: the coroutine keeps its own id
// and its share of the engine after onCall has returned and the SipCall reference is gone. The
// answering helpers below rely on the same.
platform::Task<void> decline(std::shared_ptr<SipEngine> engine, std::string callId) {
  auto hangup = engine->hangup(callId, true);
  co_await hangup;
}

platform::Task<void> answer(std::shared_ptr<SipEngine> engine, std::string callId) {
  auto answer = engine->answer(callId);
  co_await answer;
}

platform::Task<void> answerDeaf(std::shared_ptr<SipEngine> engine, std::string callId) {
  auto answer = engine->answer(callId);
  co_await answer;
  auto speaker = engine->setSpeakerMuted(callId, true);
  co_await speaker;
}

platform::Task<void> answerSilently(std::shared_ptr<SipEngine> engine, std::string callId) {
  auto answer = engine->answer(callId);
  co_await answer;
  auto mic = engine->setMute(callId, true);
  co_await mic;
  auto speaker = engine->setSpeakerMuted(callId, true);
  co_await speaker;
}

}  // namespace

LineModesService::LineModesService(platform::state::Container& container)
    : container_(container), engine_(container.read(sipEngineProvider)) {
  // Read once so that the stored values are loaded before the first call rings.
  container_.read(lineModesProvider);
  container_.read(autoAnswerProvider);
  container_.read(greetingsProvider);
  container_.read(autoAnswerOneAtATimeProvider);
  sub_ = container_.read(callUpdateDispatcherProvider)
             ->listen(CallUpdateStage::lineModes, [this](const SipCall& call) { onCall(call); });
}

LineModesService::~LineModesService() = default;

void LineModesService::dispose() {
  disposed_ = true;
  sub_.cancel();
}

platform::Task<Result<void>> LineModesService::takeSilent(std::string callId) {
  // Both marks go before the controller is asked, so takeOver is called for an ordinary call and
  // no longer for an automated one.
  setSilent(callId, false);
  setAutomated(callId, false);
  return container_.notifier(sipControllerProvider).takeOver(std::move(callId));
}

void LineModesService::onCall(const SipCall& call) {
  if (disposed_) return;
  const std::string& id = call.id;
  if (call.isOver()) {
    handledCalls_.erase(id);
    hangupOnConnect_.erase(id);
    setAutomated(id, false);
    setSilent(id, false);
    return;
  }
  // This test stands before the incoming filter, which would drop a connected update. The id is
  // erased first, so a repeated connected update starts no second hang-up.
  if (hangupOnConnect_.count(id) != 0 && call.state == CallState::connected) {
    hangupOnConnect_.erase(id);
    platform::detach(safely(decline(engine_, id)));
    return;
  }
  if (call.direction != CallDirection::incoming || call.state != CallState::incoming) return;
  // The id is recorded before the mode and busy are looked at, so a call left ringing because
  // another was in progress is not answered when that other one ends.
  if (!handledCalls_.insert(id).second) return;

  switch (container_.read(lineModeProvider(call.accountId))) {
    case LineMode::doNotDisturb:
      mark(id, AutoHandled::doNotDisturb);
      platform::detach(safely(decline(engine_, id)));
      break;
    case LineMode::autoAnswer:
      if (busy(call)) return;
      setAutomated(id, true);
      platform::detach(safely(answer(engine_, id)));
      break;
    case LineMode::autoHangup:
      if (busy(call)) return;
      mark(id, AutoHandled::autoHangup);
      // Entered before the answer starts, so that a connected update arriving while answerDeaf is
      // still waiting already finds the id.
      hangupOnConnect_.insert(id);
      setAutomated(id, true);
      platform::detach(safely(answerDeaf(engine_, id)));
      break;
    case LineMode::silentAnswer:
      if (busy(call)) return;
      setAutomated(id, true);
      setSilent(id, true);
      platform::detach(safely(answerSilently(engine_, id)));
      break;
    case LineMode::normal:
    case LineMode::answeringMachine:
      break;
  }
}

// With the switch on, call B ringing while A is connected gives true and B is left alone; with A
// also just ringing it gives false. The call itself is skipped.
bool LineModesService::busy(const SipCall& call) {
  if (!container_.read(autoAnswerOneAtATimeProvider)) return false;
  for (const SipCall& other : engine_->activeCalls()) {
    if (other.id != call.id && other.state != CallState::incoming) return true;
  }
  return false;
}

namespace {

// Puts callId into or out of a shared set of calls, telling listeners only on a change.
template <typename SetNotifier>
void setMember(SetNotifier& calls, const std::string& callId, bool on) {
  if ((calls.state().count(callId) != 0) == on) return;
  calls.set(withMember(calls.state(), callId, on));
}

}  // namespace

void LineModesService::setAutomated(const std::string& callId, bool on) {
  if (disposed_) return;
  setMember(container_.notifier(automatedCallsProvider), callId, on);
}

void LineModesService::setSilent(const std::string& callId, bool on) {
  if (disposed_) return;
  setMember(container_.notifier(silentCallsProvider), callId, on);
}

void LineModesService::mark(const std::string& callId, AutoHandled how) {
  if (disposed_) return;
  platform::detach(container_.notifier(callHistoryProvider).markAutoHandled(callId, how));
}

}  // namespace tavrin
