#include "src/features/call/presentation/sip_controller.h"

#include <vector>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/core/debug.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "src/features/lines/data/call_mute_defaults_notifier.h"
#include "tavrin_sip/src/sip_exception.h"

namespace tavrin {

namespace {

const char* kSipTag = "SIP";

}  // namespace

SipController::SipController(std::shared_ptr<SipEngine> engine, IsAutomated isAutomated,
                             MuteDefaultsOf muteDefaultsOf,
                             std::shared_ptr<CallUpdateDispatcher> updates)
    : platform::state::Notifier<SipState>(SipState{engine->registrations(), {}, {}, {}}),
      engine_(std::move(engine)),
      isAutomated_(std::move(isAutomated)),
      muteDefaultsOf_(std::move(muteDefaultsOf)),
      updates_(updates ? std::move(updates) : std::make_shared<CallUpdateDispatcher>(engine_)) {
  regSub_ = engine_->registrationChanges().listen(
      [this](const AccountRegistration& event) { onRegistration(event); });
  callSub_ =
      updates_->listen(CallUpdateStage::callControl, [this](const SipCall& call) { onCall(call); });
}

SipController::~SipController() = default;

void SipController::onDispose() {
  regSub_.cancel();
  callSub_.cancel();
}

std::shared_ptr<SipController> SipController::self() {
  return std::static_pointer_cast<SipController>(shared_from_this());
}

Failure SipController::mapError(std::exception_ptr error) {
  const std::string text = platform::describeException(error);
  logDiagnostic("Error", text);
  try {
    std::rethrow_exception(error);
  } catch (const SipException& e) {
    std::optional<std::string> code;
    if (e.code()) code = std::to_string(*e.code());
    return NetworkFailure(e.message(), std::move(code), FailureCause(error));
  } catch (...) {
    return UnknownFailure(text, std::nullopt, FailureCause(error));
  }
}

// ---- Operations ----

platform::Task<Result<void>> SipController::connect(SipAccount account, std::string password) {
  return runGuarded(
      [self = self(), account = std::move(account), password = std::move(password)]() {
        self->lineAccounts_[account.id] = account;
        logDiagnostic(kSipTag, "Registrando " + self->lineName(account.id) + " (" +
                                   nameOf(account.transport) + ", puerto " +
                                   std::to_string(account.port) + ")");
        return self->engine_->registerAccount(account, password);
      },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::disconnect(std::string lineId) {
  return runGuarded(
      [self = self(), lineId = std::move(lineId)]() { return self->engine_->unregister(lineId); },
      &SipController::mapError);
}

platform::Task<Result<SipCall>> SipController::call(std::string number, std::string lineId) {
  return runGuarded([self = self(), number = std::move(number),
                     lineId = std::move(lineId)]() { return self->placeCall(number, lineId); },
                    &SipController::mapError);
}

platform::Task<Result<void>> SipController::answer(std::string callId) {
  return runGuarded(
      [self = self(), callId = std::move(callId)]() { return self->answerCall(callId); },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::hangup(std::string callId) {
  return runGuarded(
      [self = self(), callId = std::move(callId)]() { return self->engine_->hangup(callId); },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::toggleHold(SipCall call) {
  if (call.state == CallState::held) return resume(call.id);
  return runGuarded(
      [self = self(), callId = call.id]() { return self->engine_->setHold(callId, true); },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::resume(std::string callId) {
  return runGuarded(
      [self = self(), callId = std::move(callId)]() { return self->resumeCall(callId); },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::toggleMute(SipCall call) {
  return runGuarded(
      [self = self(), callId = call.id, muted = !call.muted]() {
        self->touch(callId, Control::mic);
        return self->engine_->setMute(callId, muted);
      },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::toggleSpeaker(std::string callId) {
  return runGuarded(
      [self = self(), callId = std::move(callId)]() { return self->toggleSpeakerOf(callId); },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::sendDtmf(std::string callId, std::string digits) {
  return runGuarded(
      [self = self(), callId = std::move(callId), digits = std::move(digits)]() {
        return self->sendDtmfWhenFree(callId, digits);
      },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::blindTransfer(std::string callId, std::string target) {
  return runGuarded(
      [self = self(), callId = std::move(callId), target = std::move(target)]() {
        return self->engine_->blindTransfer(callId, target);
      },
      &SipController::mapError);
}

platform::Task<Result<void>> SipController::takeOver(std::string callId) {
  return runGuarded(
      [self = self(), callId = std::move(callId)]() { return self->takeOverCall(callId); },
      &SipController::mapError);
}

// ---- Operation bodies (run inside the guard, which keeps the controller alive) ----

platform::Task<SipCall> SipController::placeCall(std::string number, std::string lineId) {
  if (state().isDialingOn(lineId) || dialingLines_.count(lineId) != 0) {
    throw SipException(kLineAlreadyDialling);
  }
  dialingLines_.insert(lineId);
  std::optional<SipCall> placed;
  std::exception_ptr error;
  try {
    co_await holdActive(std::nullopt);
    placed = co_await engine_->call(number, lineId);
  } catch (...) {
    error = std::current_exception();
  }
  releaseDialingMark(lineId, /*afterDelivery=*/error == nullptr);
  if (error) std::rethrow_exception(error);

  const CallMuteDefaults defaults = muteDefaultsOf_(lineId);
  if (defaults.micOutgoing) co_await engine_->setMute(placed->id, true);
  if (defaults.speakerOutgoing) co_await setSpeakerMuted(placed->id, true);
  co_return *placed;
}

void SipController::releaseDialingMark(const std::string& lineId, bool afterDelivery) {
  if (!afterDelivery) {
    dialingLines_.erase(lineId);
    return;
  }
  // The engine published the new call before returning it; its delivery is
  // already queued, so a microtask queued now runs after the state shows the
  // call as calling. Until then the mark answers for it.
  platform::scheduleMicrotask([weak = std::weak_ptr<int>(life_), this, lineId] {
    if (weak.expired()) return;
    dialingLines_.erase(lineId);
  });
}

platform::Task<void> SipController::answerCall(std::string callId) {
  co_await holdActive(callId);
  auto it = state().calls.find(callId);
  if (it != state().calls.end()) {
    const CallMuteDefaults defaults = muteDefaultsOf_(it->second.accountId);
    if (defaults.micIncoming && !touched(callId, Control::mic)) {
      co_await engine_->setMute(callId, true);
    }
    if (defaults.speakerIncoming && !touched(callId, Control::speaker)) {
      co_await setSpeakerMuted(callId, true);
    }
  }
  co_await engine_->answer(callId);
}

platform::Task<void> SipController::sendDtmfWhenFree(std::string callId, std::string digits) {
  // Two quick keys are two sequences, and the library refuses the second
  // while the first still goes out: only that refusal waits and tries again,
  // unlogged; a real one (bad digits, no such call, no audio) is final.
  for (int tries = 1;; ++tries) {
    bool busy = false;
    try {
      platform::Task<void> send = engine_->sendDtmf(callId, digits);
      co_await send;
      co_return;
    } catch (const SipBusyException&) {
      if (tries >= kDtmfTries) throw;
      busy = true;
    }
    if (busy) {
      platform::Task<void> pause = platform::delay(kDtmfRetryMs);
      co_await pause;
    }
  }
}

platform::Task<void> SipController::resumeCall(std::string callId) {
  co_await holdActive(callId);
  co_await engine_->setHold(callId, false);
}

platform::Task<void> SipController::takeOverCall(std::string callId) {
  co_await holdActive(callId);
  co_await engine_->setMute(callId, false);
  co_await setSpeakerMuted(callId, false);
}

platform::Task<void> SipController::toggleSpeakerOf(std::string callId) {
  touch(callId, Control::speaker);
  co_await setSpeakerMuted(callId, !state().isSpeakerMuted(callId));
}

platform::Task<void> SipController::holdActive(std::optional<std::string> except) {
  std::optional<SipCall> excepted;
  if (except) {
    auto it = state().calls.find(*except);
    if (it != state().calls.end()) excepted = it->second;
  }
  std::vector<SipCall> snapshot;
  for (const auto& [id, call] : state().calls) snapshot.push_back(call);

  for (const SipCall& call : snapshot) {
    if (except && call.id == *except) continue;
    if (call.state != CallState::connected) continue;
    if (isAutomated_(call.id)) continue;
    if (excepted && (linked(call, *excepted) || linked(*excepted, call))) continue;
    co_await engine_->setHold(call.id, true);
  }
}

platform::Task<void> SipController::setSpeakerMuted(std::string callId, bool muted) {
  co_await engine_->setSpeakerMuted(callId, muted);
  setState(state().copyWith({.speakerMuted = withMember(state().speakerMuted, callId, muted)}));
}

// ---- Helpers ----

void SipController::touch(const std::string& callId, Control control) {
  auto it = state().calls.find(callId);
  if (it != state().calls.end() && it->second.state == CallState::incoming) {
    touchedControls_.insert({callId, control});
  }
}

bool SipController::touched(const std::string& callId, Control control) const {
  return touchedControls_.count({callId, control}) != 0;
}

bool SipController::linked(const SipCall& a, const SipCall& b) const {
  if (a.direction != CallDirection::incoming || b.direction != CallDirection::outgoing) {
    return false;
  }
  auto lineA = lineAccounts_.find(a.accountId);
  auto lineB = lineAccounts_.find(b.accountId);
  if (lineA == lineAccounts_.end() || lineB == lineAccounts_.end()) return false;
  return lineA->second.domain == lineB->second.domain && a.remoteUser() == lineB->second.username;
}

std::string SipController::lineName(const std::string& lineId) const {
  auto it = lineAccounts_.find(lineId);
  if (it == lineAccounts_.end()) return lineId;
  return it->second.username + "@" + it->second.domain;
}

// ---- Events ----

void SipController::onRegistration(const AccountRegistration& event) {
  std::string line = "Registro " + lineName(event.accountId) + ": " + nameOf(event.state.status);
  if (event.state.message) line += " (" + *event.state.message + ")";
  logDiagnostic(kSipTag, line);

  OrderedMap<RegistrationState> registrations = state().registrations;
  if (event.state.status == RegistrationStatus::unregistered) {
    registrations.erase(event.accountId);
  } else {
    registrations[event.accountId] = event.state;
  }
  setState(state().copyWith({.registrations = std::move(registrations)}));
}

void SipController::onCall(const SipCall& call) {
  // A copy: the holds started below must see the calls as they were before this update.
  const OrderedMap<SipCall> before = state().calls;
  auto known = before.find(call.id);
  const SipCall* previous = known == before.end() ? nullptr : &known->second;

  if (!previous || previous->state != call.state) {
    std::string line = "Llamada " + call.id + " " + nameOf(call.direction) + " por " +
                       lineName(call.accountId) + " " +
                       (call.direction == CallDirection::incoming ? "de" : "a") + " " +
                       call.remoteUser() + ": " + nameOf(call.state);
    if (call.endReason) line += " (" + *call.endReason + ")";
    logDiagnostic(kSipTag, line);
  }

  if (call.state == CallState::connected &&
      (!previous || previous->state != CallState::connected) && !isAutomated_(call.id)) {
    // Started one after the other, not awaited: a failure is only logged.
    for (const auto& [id, other] : before) {
      if (id == call.id || other.state != CallState::connected) continue;
      if (isAutomated_(id) || linked(other, call) || linked(call, other)) continue;
      platform::detach(
          runGuarded([engine = engine_, holdId = id]() { return engine->setHold(holdId, true); },
                     &SipController::mapError));
    }
  }

  OrderedMap<SipCall> calls = state().calls;
  if (call.isOver()) {
    calls.erase(call.id);
    std::erase_if(touchedControls_, [&](const auto& pair) { return pair.first == call.id; });
    CallIdSet speakerMuted = state().speakerMuted;
    speakerMuted.erase(call.id);
    setState(state().copyWith(
        {.calls = std::move(calls), .lastEnded = call, .speakerMuted = std::move(speakerMuted)}));
  } else {
    calls[call.id] = call;
    setState(state().copyWith({.calls = std::move(calls)}));
  }
}

// ---- Provider ----

std::shared_ptr<SipController> createSipController(platform::state::Ref& ref) {
  std::shared_ptr<SipEngine> engine = ref.watch(sipEngineProvider);
  platform::state::Container* container = &ref.container();
  return std::make_shared<SipController>(
      std::move(engine),
      [container](const std::string& callId) {
        return container->read(automatedCallsProvider).count(callId) != 0;
      },
      [container](const std::string& lineId) {
        return container->notifier(callMuteDefaultsProvider).of(lineId);
      },
      ref.read(callUpdateDispatcherProvider));
}

}  // namespace tavrin
