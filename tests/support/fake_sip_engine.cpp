/*
 * An in-memory engine whose commands share one path: begin records the command and hands back a
 * pause to await, throwIfCued raises a prepared error, and only then does the effect run. Call
 * snapshots change through publish and line states through setRegistration; both update the stored
 * state before they send the event, so a listener that queries the engine finds the new state. The
 * test uses the same two methods to play the network. Recording, playback and key tone members
 * have no effect beyond that path, apart from the check for a live call in startRecording.
 */
#include "tests/support/fake_sip_engine.h"

#include <algorithm>
#include <regex>
#include <utility>

#include "platform/async/clock.h"

using tavrin::CallDirection;
using tavrin::CallState;
using tavrin::RegistrationState;
using tavrin::RegistrationStatus;
using tavrin::SipCall;
using tavrin::SipException;

namespace testing_support {

namespace {

std::string boolText(bool value) {
  return value ? "true" : "false";
}
// An absent value and the string "null" look the same in the recorded text.
std::string optionalText(const std::optional<std::string>& value) {
  return value ? *value : "null";
}

}  // namespace

// Member hangup with arguments fake-1 and false gives "hangup(fake-1, false)"; without arguments
// the brackets stay, as in "dispose()". Arguments are not quoted, so a comma inside one looks like
// a separator.
std::string FakeSipEngine::Command::text() const {
  std::string out = member + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += args[i];
  }
  return out + ")";
}

std::vector<std::string> FakeSipEngine::commandTexts() const {
  std::vector<std::string> out;
  for (const auto& c : commands_) out.push_back(c.text());
  return out;
}

std::vector<std::string> FakeSipEngine::commandsOf(const std::string& member) const {
  std::vector<std::string> out;
  for (const auto& c : commands_) {
    if (c.member == member) out.push_back(c.text());
  }
  return out;
}

// ---- Cues ----

void FakeSipEngine::failNext(const std::string& member, std::exception_ptr error) {
  // Errors queue up per member and are used in the order they were added. The name is compared as
  // plain text with the one the member passes to begin, so a misspelt name never takes effect.
  failNext_[member].push_back(std::move(error));
}

void FakeSipEngine::failNext(const std::string& member, const std::string& sipMessage) {
  failNext(member, std::make_exception_ptr(SipException(sipMessage)));
}

// A second call for the same member replaces the earlier error.
void FakeSipEngine::failAlways(const std::string& member, std::exception_ptr error) {
  failAlways_[member] = std::move(error);
}

void FakeSipEngine::failAlways(const std::string& member, const std::string& sipMessage) {
  failAlways(member, std::make_exception_ptr(SipException(sipMessage)));
}

// Pauses are kept; this drops only the errors.
void FakeSipEngine::clearFailures() {
  failNext_.clear();
  failAlways_.clear();
}

// The queue keeps one copy of the completer and the test gets another, so this relies on copies
// sharing one state. Several pauses for a member hold successive calls, one each.
platform::Completer<void> FakeSipEngine::pauseNext(const std::string& member) {
  platform::Completer<void> gate;
  pauses_[member].push_back(gate);
  return gate;
}

// A plain function, not a coroutine, so the command is on record before the member awaits the
// returned task.
platform::Task<void> FakeSipEngine::begin(std::string member, std::vector<std::string> args) {
  commands_.push_back(Command{member, std::move(args)});
  // The hook runs before the pause lookup and the failure check, so it can still add a pause or an
  // error for the very command it is told about.
  if (onCommand) onCommand(commands_.back());
  auto it = pauses_.find(member);
  if (it == pauses_.end() || it->second.empty()) return platform::Task<void>::ready();
  // Taken off the queue before the wait starts, so a second call made meanwhile does not share
  // this pause.
  platform::Completer<void> gate = it->second.front();
  it->second.pop_front();
  return gate.task();
}

void FakeSipEngine::throwIfCued(const std::string& member) {
  // A queued error goes before the lasting one. With both set, the next call gets the queued error
  // and the one after it the lasting error.
  if (auto it = failNext_.find(member); it != failNext_.end() && !it->second.empty()) {
    // Copied out first, because removing the queue entry destroys it, and removed before throwing
    // so that it serves a single call.
    std::exception_ptr error = it->second.front();
    it->second.pop_front();
    std::rethrow_exception(error);
  }
  if (auto it = failAlways_.find(member); it != failAlways_.end()) {
    std::rethrow_exception(it->second);
  }
}

// ---- Playing the network ----

std::string FakeSipEngine::nextCallId() {
  // Incoming and outgoing calls share the counter, so the first two calls are fake-1 and fake-2
  // whatever their direction.
  return "fake-" + std::to_string(nextCall_++);
}

platform::TimePoint FakeSipEngine::nextStart() {
  // Strictly increasing, so "oldest first" is the order of creation.
  platform::TimePoint t = platform::now();
  // If the clock has not moved on since the last call, the new start is one microsecond later than
  // that one.
  if (t <= lastStart_) t = lastStart_ + std::chrono::microseconds(1);
  lastStart_ = t;
  return t;
}

// The line is not checked against the known accounts, so a test can ring one that was never
// registered.
SipCall FakeSipEngine::incomingCall(const std::string& lineId, const std::string& remoteUri,
                                    std::optional<std::string> displayName) {
  SipCall call;
  call.id = nextCallId();
  call.accountId = lineId;
  call.direction = CallDirection::incoming;
  call.state = CallState::incoming;
  call.remoteUri = remoteUri;
  call.remoteDisplayName = std::move(displayName);
  call.startedAt = nextStart();
  publish(call);
  return call;
}

// Throws for a call that is not live. Changes that end the call also remove it, so a further
// update of the same id throws.
SipCall FakeSipEngine::update(const std::string& callId, const SipCall::Changes& changes) {
  SipCall next = liveCall(callId).copyWith(changes);
  publish(next);
  return next;
}

SipCall FakeSipEngine::connect(const std::string& callId) {
  SipCall call = liveCall(callId);
  SipCall::Changes changes{.state = CallState::connected};
  // The first connect time is kept when the call is connected again, for instance after a hold.
  if (!call.connectedAt) changes.connectedAt = platform::now();
  return update(callId, changes);
}

SipCall FakeSipEngine::endCall(const std::string& callId, std::string reason) {
  return update(
      callId,
      {.state = CallState::ended, .endedAt = platform::now(), .endReason = std::move(reason)});
}

// Calls are matched by id: a known one is replaced in place and keeps its position, a new one goes
// to the end, and one that is over is removed. A finished call that was never tracked still
// produces an event.
void FakeSipEngine::publish(const SipCall& call) {
  auto it =
      std::find_if(calls_.begin(), calls_.end(), [&](const SipCall& c) { return c.id == call.id; });
  if (call.isOver()) {
    if (it != calls_.end()) calls_.erase(it);
    speakerMuted_.erase(call.id);
  } else if (it != calls_.end()) {
    *it = call;
  } else {
    calls_.push_back(call);
  }
  // After dispose the stream is closed; the stored state still changes, but no event goes out.
  if (!callEvents_.isClosed()) callEvents_.add(call);
}

void FakeSipEngine::setRegistration(const std::string& lineId, RegistrationState state) {
  // An unregistered line has no entry, so absence from the map is how that state is stored.
  if (state.status == RegistrationStatus::unregistered) {
    registrations_.erase(lineId);
  } else {
    // Stored as a copy, because the event below takes the original by move.
    registrations_[lineId] = state;
  }
  if (!registrationEvents_.isClosed()) {
    registrationEvents_.add(tavrin::AccountRegistration{lineId, std::move(state)});
  }
}

std::optional<SipCall> FakeSipEngine::callById(const std::string& callId) const {
  for (const auto& c : calls_) {
    if (c.id == callId) return c;
  }
  return std::nullopt;
}

// Ended calls have already been removed, so they give the same error as an id that never existed.
SipCall FakeSipEngine::liveCall(const std::string& callId) const {
  if (auto call = callById(callId)) return *call;
  throw SipException("No existe la llamada " + callId);
}

std::vector<SipCall> FakeSipEngine::activeCalls() const {
  return calls_;
}

// ---- Lines ----

platform::Task<void> FakeSipEngine::registerAccount(tavrin::SipAccount account,
                                                    std::string password) {
  platform::Task<void> gate = begin("registerAccount", {account.id, password});
  co_await gate;
  throwIfCued("registerAccount");
  // The id is copied because account is moved away on the next line while the id is still needed.
  const std::string id = account.id;
  // Registering the same id again replaces the stored account.
  accounts_.insert_or_assign(id, std::move(account));
  if (autoRegister) {
    // The two changes follow each other with no wait between them, so a listener should expect
    // both states in this order.
    setRegistration(id, RegistrationState::registering());
    setRegistration(id, RegistrationState::registered());
  }
}

platform::Task<void> FakeSipEngine::unregister(std::string accountId) {
  platform::Task<void> gate = begin("unregister", {accountId});
  co_await gate;
  throwIfCued("unregister");
  // The loop works on a copy, because endCall removes entries from calls_ and would invalidate the
  // iteration.
  const std::vector<SipCall> live = calls_;
  for (const auto& c : live) {
    if (c.accountId == accountId) endCall(c.id, "Cuenta desregistrada");
  }
  // A line with no stored state gives no event. The calls end before the line is reported as
  // unregistered.
  if (registrations_.find(accountId) != registrations_.end()) {
    setRegistration(accountId, RegistrationState::unregistered());
  }
  accounts_.erase(accountId);
}

// ---- Calls ----

platform::Task<SipCall> FakeSipEngine::call(std::string target, std::string accountId) {
  platform::Task<void> gate = begin("call", {target, accountId});
  co_await gate;
  throwIfCued("call");
  auto reg = registrations_.find(accountId);
  // A line still registering is refused just like an unknown one. The command is on record by now,
  // so a refused call still shows up in commands().
  if (reg == registrations_.end() || reg->second.status != RegistrationStatus::registered) {
    throw SipException("La cuenta no está registrada");
  }
  // True for an empty target as well as for one made only of blanks.
  if (target.find_first_not_of(" \t\r\n") == std::string::npos) {
    throw SipException("Número vacío");
  }
  SipCall call;
  call.id = nextCallId();
  call.accountId = accountId;
  call.direction = CallDirection::outgoing;
  call.state = CallState::calling;
  auto account = accounts_.find(accountId);
  // No account is found when the test set the registration by hand without registerAccount; target
  // 600 then becomes "sip:600".
  call.remoteUri = account != accounts_.end() ? account->second.targetUri(target) : "sip:" + target;
  call.startedAt = nextStart();
  publish(call);
  co_return call;
}

// recordTo only shows up in the recorded command; no recording state changes.
platform::Task<void> FakeSipEngine::answer(std::string callId,
                                           std::optional<std::string> recordTo) {
  platform::Task<void> gate = begin("answer", {callId, optionalText(recordTo)});
  co_await gate;
  throwIfCued("answer");
  const SipCall call = liveCall(callId);
  if (call.state != CallState::incoming) {
    throw SipException(std::string("La llamada no está sonando (") + nameOf(call.state) + ")");
  }
  connect(callId);
}

platform::Task<void> FakeSipEngine::hangup(std::string callId, bool silent) {
  platform::Task<void> gate = begin("hangup", {callId, boolText(silent)});
  co_await gate;
  throwIfCued("hangup");
  const SipCall call = liveCall(callId);
  // Hanging up a call that still rings counts as declining it, hence the other reason. silent is
  // recorded but changes nothing here.
  endCall(callId, call.state == CallState::incoming ? "603 Decline" : "Colgada");
}

platform::Task<void> FakeSipEngine::setHold(std::string callId, bool hold) {
  platform::Task<void> gate = begin("setHold", {callId, boolText(hold)});
  co_await gate;
  throwIfCued("setHold");
  const SipCall call = liveCall(callId);
  // Tests the connect time and not the state, so that a held call passes and can be resumed.
  if (!call.connectedAt) {
    throw SipException("Solo se puede poner en espera una llamada atendida");
  }
  const CallState wished = hold ? CallState::held : CallState::connected;
  // Asking for the state the call already has succeeds without publishing anything.
  if (call.state != wished) update(callId, {.state = wished});
}

platform::Task<void> FakeSipEngine::setMute(std::string callId, bool muted) {
  platform::Task<void> gate = begin("setMute", {callId, boolText(muted)});
  co_await gate;
  throwIfCued("setMute");
  const SipCall call = liveCall(callId);
  // As with hold, an unchanged flag produces no event.
  if (call.muted != muted) update(callId, {.muted = muted});
}

// The flag is kept beside the call and not in its snapshot, so no event is published; speakerMuted
// reads it, and publish clears it when the call ends.
platform::Task<void> FakeSipEngine::setSpeakerMuted(std::string callId, bool muted) {
  platform::Task<void> gate = begin("setSpeakerMuted", {callId, boolText(muted)});
  co_await gate;
  throwIfCued("setSpeakerMuted");
  (void)liveCall(callId);
  if (muted) {
    speakerMuted_.insert(callId);
  } else {
    speakerMuted_.erase(callId);
  }
}

platform::Task<void> FakeSipEngine::sendDtmf(std::string callId, std::string digits) {
  platform::Task<void> gate = begin("sendDtmf", {callId, digits});
  co_await gate;
  throwIfCued("sendDtmf");
  (void)liveCall(callId);
  // Built once and shared by later calls. At least one digit is required, so an empty string is
  // refused, as is "1 2" because of the space; "12#" passes.
  static const std::regex valid("^[0-9*#A-Da-d]+$");
  if (!std::regex_match(digits, valid)) throw SipException("DTMF inválido: " + digits);
}

platform::Task<void> FakeSipEngine::blindTransfer(std::string callId, std::string target) {
  platform::Task<void> gate = begin("blindTransfer", {callId, target});
  co_await gate;
  throwIfCued("blindTransfer");
  (void)liveCall(callId);
  // The target is not checked and the call ends at once, with the target named in the reason.
  endCall(callId, "Transferida a " + target);
}

// ---- Recording and playback ----

platform::Task<void> FakeSipEngine::startRecording(std::string callId) {
  platform::Task<void> gate = begin("startRecording", {callId});
  co_await gate;
  throwIfCued("startRecording");
  (void)liveCall(callId);
}

// Unlike startRecording this does not look the call up, so stopping after the call has ended
// succeeds.
platform::Task<void> FakeSipEngine::stopRecording(std::string callId) {
  platform::Task<void> gate = begin("stopRecording", {callId});
  co_await gate;
  throwIfCued("stopRecording");
}

// The call id is only recorded; an unknown one gives no error.
platform::Task<void> FakeSipEngine::playToCall(std::string callId, std::string path) {
  platform::Task<void> gate = begin("playToCall", {callId, path});
  co_await gate;
  throwIfCued("playToCall");
}

platform::Task<void> FakeSipEngine::playLocal(std::string path,
                                              std::optional<std::string> outputId) {
  platform::Task<void> gate = begin("playLocal", {path, optionalText(outputId)});
  co_await gate;
  throwIfCued("playLocal");
}

platform::Task<void> FakeSipEngine::stopLocalPlayback() {
  platform::Task<void> gate = begin("stopLocalPlayback", {});
  co_await gate;
  throwIfCued("stopLocalPlayback");
}

platform::Task<void> FakeSipEngine::startMicRecording(std::string path,
                                                      std::optional<std::string> inputId) {
  platform::Task<void> gate = begin("startMicRecording", {path, optionalText(inputId)});
  co_await gate;
  throwIfCued("startMicRecording");
}

platform::Task<std::chrono::milliseconds> FakeSipEngine::stopMicRecording() {
  platform::Task<void> gate = begin("stopMicRecording", {});
  co_await gate;
  throwIfCued("stopMicRecording");
  // The length is whatever the test set, not time measured since startMicRecording.
  co_return micRecordingLength;
}

// ---- Devices and sounds ----

platform::Task<std::vector<tavrin::AudioDevice>> FakeSipEngine::audioDevices(bool reload) {
  platform::Task<void> gate = begin("audioDevices", {boolText(reload)});
  co_await gate;
  throwIfCued("audioDevices");
  co_return devices;
}

platform::Task<std::vector<std::string>> FakeSipEngine::builtInRingtones() {
  platform::Task<void> gate = begin("builtInRingtones", {});
  co_await gate;
  throwIfCued("builtInRingtones");
  co_return ringtones;
}

platform::Task<std::optional<std::string>> FakeSipEngine::ringtoneFile(std::string ringtone) {
  platform::Task<void> gate = begin("ringtoneFile", {ringtone});
  co_await gate;
  throwIfCued("ringtoneFile");
  auto it = ringtoneFiles.find(ringtone);
  // A ringtone the test gave no file for yields an empty optional, not an error.
  co_return it == ringtoneFiles.end() ? std::optional<std::string>() : it->second;
}

platform::Task<void> FakeSipEngine::playKeyTone(std::string key) {
  platform::Task<void> gate = begin("playKeyTone", {key});
  co_await gate;
  throwIfCued("playKeyTone");
}

// ---- Settings ----

platform::Task<void> FakeSipEngine::setAudioRoutes(tavrin::OrderedMap<tavrin::AudioRoute> routes) {
  // The command records the keys alone, gathered before routes is moved. A test that needs the
  // values reads audioRoutes.
  std::vector<std::string> ids;
  for (const auto& [id, route] : routes) ids.push_back(id);
  platform::Task<void> gate = begin("setAudioRoutes", std::move(ids));
  co_await gate;
  throwIfCued("setAudioRoutes");
  // Stored after the pause and the failure check, so a cued error leaves the earlier routes in
  // place.
  audioRoutes = std::move(routes);
}

platform::Task<void> FakeSipEngine::setContactRingtones(tavrin::OrderedMap<std::string> byKey) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : byKey) keys.push_back(key);
  platform::Task<void> gate = begin("setContactRingtones", std::move(keys));
  co_await gate;
  throwIfCued("setContactRingtones");
  // Replaces the whole map; keys missing from the new one are gone.
  contactRingtones = std::move(byKey);
}

platform::Task<void> FakeSipEngine::setCallAudioSettings(tavrin::CallAudioSettings settings) {
  platform::Task<void> gate = begin("setCallAudioSettings", {settings.toString()});
  co_await gate;
  throwIfCued("setCallAudioSettings");
  // Until the first successful call the field stays empty, which tells "never set" from "set to
  // defaults".
  callAudioSettings = settings;
}

platform::Task<void> FakeSipEngine::dispose() {
  platform::Task<void> gate = begin("dispose", {});
  co_await gate;
  throwIfCued("dispose");
  // A second dispose is recorded and can still be paused or made to fail, but the streams are
  // closed just once.
  if (disposed_) co_return;
  disposed_ = true;
  // publish and setRegistration check for closed streams, so a test may go on calling them after
  // this.
  registrationEvents_.close();
  callEvents_.close();
}

}  // namespace testing_support
