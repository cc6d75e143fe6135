#include "tavrin_linphone/src/linphone_sip_engine.h"

#include <exception>
#include <utility>

#include "platform/core/debug.h"
#include "tavrin_linphone/src/line_param.h"

namespace tavrin {

// ---------------------------------------------------------------- construction

LinphoneSipEngine::LinphoneSipEngine(std::string dataDirectory, std::string logDirectory)
    : LinphoneSipEngine(std::move(dataDirectory), std::move(logDirectory), Options{}) {}

LinphoneSipEngine::LinphoneSipEngine(std::string dataDirectory, std::string logDirectory,
                                     Options options)
    : host_(std::move(dataDirectory), std::move(logDirectory),
            {
                .started = [this] { routing_.coreStarted(); },
                .registrationChanged =
                    [this](LinphoneAccount* account, int state, const char* message) {
                      lines_.onRegistrationChanged(account, state, message);
                    },
                .callCreated = [this](LinphoneCall* call) { calls_.onCallCreated(call); },
                .callStateChanged =
                    [this](LinphoneCall* call, int state, const char* message) {
                      calls_.onCallStateChanged(call, state, message);
                    },
                .accountNamed =
                    [this](const std::string& lineParam) -> LinphoneAccount* {
                      for (const std::string& id : lines_.ids()) {
                        if (tavrin::lineParamValue(id) == lineParam) {
                          return lines_.find(id)->libraryAccount;
                        }
                      }
                      return nullptr;
                    },
                .defaultAccount = [this]() -> LinphoneAccount* {
                  const std::vector<std::string> ids = lines_.ids();
                  return ids.empty() ? nullptr : lines_.find(ids.front())->libraryAccount;
                },
            },
            options.incomingTimeoutSeconds),
      lines_(host_, {.registrationMs = options.registrationTimeoutMs,
                     .unregistrationMs = options.unregistrationTimeoutMs}),
      routing_(host_),
      calls_(host_, lines_, routing_),
      media_(host_, calls_, routing_) {}

LinphoneSipEngine::~LinphoneSipEngine() {
  try {
    releaseCore();
  } catch (...) {
    platform::reportUnhandledError(std::current_exception());
  }
}

void LinphoneSipEngine::releaseCore() {
  host_.release([this] {
    media_.release();
    // No snapshot is published for these calls.
    calls_.releaseAll();
    lines_.releaseAll();
  });
}

std::string LinphoneSipEngine::lineParamValue(std::string_view accountId) {
  return tavrin::lineParamValue(accountId);
}

// ---------------------------------------------------------------- events and snapshots

platform::Stream<AccountRegistration> LinphoneSipEngine::registrationChanges() const {
  return lines_.changes();
}

platform::Stream<SipCall> LinphoneSipEngine::callUpdates() const {
  return calls_.updates();
}

OrderedMap<RegistrationState> LinphoneSipEngine::registrations() const {
  return lines_.registrations();
}

std::vector<SipCall> LinphoneSipEngine::activeCalls() const {
  return calls_.activeCalls();
}

// ---------------------------------------------------------------- lines

platform::Task<void> LinphoneSipEngine::registerAccount(SipAccount account, std::string password) {
  return lines_.registerAccount(std::move(account), std::move(password));
}

platform::Task<void> LinphoneSipEngine::unregister(std::string accountId) {
  if (!host_.core()) co_return;
  calls_.endCallsOfLine(accountId);
  co_await lines_.unregister(accountId);
}

// ---------------------------------------------------------------- calls

platform::Task<SipCall> LinphoneSipEngine::call(std::string target, std::string accountId) {
  return calls_.call(std::move(target), std::move(accountId));
}

platform::Task<void> LinphoneSipEngine::answer(std::string callId,
                                               std::optional<std::string> recordTo) {
  return calls_.answer(std::move(callId), std::move(recordTo));
}

platform::Task<void> LinphoneSipEngine::hangup(std::string callId, bool silent) {
  return calls_.hangup(std::move(callId), silent);
}

platform::Task<void> LinphoneSipEngine::setHold(std::string callId, bool hold) {
  return calls_.setHold(std::move(callId), hold);
}

platform::Task<void> LinphoneSipEngine::setMute(std::string callId, bool muted) {
  return calls_.setMute(std::move(callId), muted);
}

platform::Task<void> LinphoneSipEngine::setSpeakerMuted(std::string callId, bool muted) {
  return calls_.setSpeakerMuted(std::move(callId), muted);
}

platform::Task<void> LinphoneSipEngine::sendDtmf(std::string callId, std::string digits) {
  return calls_.sendDtmf(std::move(callId), std::move(digits));
}

platform::Task<void> LinphoneSipEngine::blindTransfer(std::string callId, std::string target) {
  return calls_.blindTransfer(std::move(callId), std::move(target));
}

// ---------------------------------------------------------------- recording and playback

platform::Task<void> LinphoneSipEngine::startRecording(std::string callId) {
  return media_.startRecording(std::move(callId));
}

platform::Task<void> LinphoneSipEngine::stopRecording(std::string callId) {
  return media_.stopRecording(std::move(callId));
}

platform::Task<void> LinphoneSipEngine::playToCall(std::string callId, std::string path) {
  return media_.playToCall(std::move(callId), std::move(path));
}

platform::Task<void> LinphoneSipEngine::playLocal(std::string path,
                                                  std::optional<std::string> outputId) {
  return media_.playLocal(std::move(path), std::move(outputId));
}

platform::Task<void> LinphoneSipEngine::stopLocalPlayback() {
  return media_.stopLocalPlayback();
}

platform::Task<void> LinphoneSipEngine::startMicRecording(std::string path,
                                                          std::optional<std::string> inputId) {
  return media_.startMicRecording(std::move(path), std::move(inputId));
}

platform::Task<std::chrono::milliseconds> LinphoneSipEngine::stopMicRecording() {
  return media_.stopMicRecording();
}

double LinphoneSipEngine::micRecordingLevel() {
  return media_.micRecordingLevel();
}

// ---------------------------------------------------------------- devices and sounds

platform::Task<std::vector<AudioDevice>> LinphoneSipEngine::audioDevices(bool reload) {
  return routing_.audioDevices(reload);
}

platform::Task<std::vector<std::string>> LinphoneSipEngine::builtInRingtones() {
  return routing_.builtInRingtones();
}

platform::Task<std::optional<std::string>> LinphoneSipEngine::ringtoneFile(std::string ringtone) {
  return routing_.ringtoneFile(std::move(ringtone));
}

platform::Task<void> LinphoneSipEngine::playKeyTone(std::string key) {
  return routing_.playKeyTone(std::move(key));
}

// ---------------------------------------------------------------- settings

platform::Task<void> LinphoneSipEngine::setAudioRoutes(OrderedMap<AudioRoute> routes) {
  routing_.setRoutes(std::move(routes));
  return platform::Task<void>::ready();
}

platform::Task<void> LinphoneSipEngine::setContactRingtones(OrderedMap<std::string> ringtones) {
  routing_.setContactRingtones(std::move(ringtones));
  return platform::Task<void>::ready();
}

platform::Task<void> LinphoneSipEngine::setCallAudioSettings(CallAudioSettings settings) {
  host_.setAudioSettings(settings);
  return platform::Task<void>::ready();
}

// ---------------------------------------------------------------- dispose

SipEngineStatus LinphoneSipEngine::status() const {
  if (host_.closed()) return {SipEngineStatus::State::closed};
  if (host_.core()) return {SipEngineStatus::State::running};
  if (host_.startError()) return {SipEngineStatus::State::failed, host_.startError()};
  return {SipEngineStatus::State::idle};
}

platform::Task<void> LinphoneSipEngine::dispose() {
  if (host_.closed()) co_return;
  host_.close();

  if (host_.hasBindings()) {
    // Every line's un-REGISTER goes out at once and the answers are awaited
    // together, so the whole wait stays within one un-registration time however
    // many lines there are (the exit waits only a little longer than that). A
    // line whose REGISTER is still unanswered first waits for that answer, at
    // most one more such time; its un-REGISTER leaves as soon as the 200 comes,
    // so it is sent even when the exit stops waiting before its answer.
    const std::vector<std::string> ids = lines_.ids();
    std::vector<platform::Task<void>> unregistering;
    for (const std::string& id : ids) unregistering.push_back(unregister(id));
    std::exception_ptr failure;
    for (const auto& task : unregistering) {
      try {
        co_await task;
      } catch (const SipException&) {
        // An un-registration the library could not do changes nothing here.
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);

    co_await media_.stopMicRecording();
    co_await media_.stopLocalPlayback();

    releaseCore();
  }

  lines_.close();
  calls_.close();
}

}  // namespace tavrin
