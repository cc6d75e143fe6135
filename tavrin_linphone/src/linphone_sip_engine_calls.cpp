// LinphoneSipEngine: call events (the library's call callbacks turned into
// SipCall snapshots, the line of a call, ring selection, end tones) and call
// control (call, answer, hangup, hold, mute, DTMF, blind transfer).
//
// Re-entrancy: the library reports state changes synchronously inside the
// calls that cause them (OutgoingInit inside the invite, End inside a
// decline), and Released removes an entry. So no operation touches its entry
// after the library call that may end the call.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/core/debug.h"
#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/call_end.h"
#include "tavrin_linphone/src/call_line.h"
#include "tavrin_linphone/src/linphone_sip_engine.h"
#include "tavrin_linphone/src/scratch_strings.h"
#include "tavrin_sip/src/ringtone_key.h"
#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

namespace {

// The library's call states.
constexpr int kIdle = 0;
constexpr int kIncomingReceived = 1;
constexpr int kPushIncomingReceived = 2;
constexpr int kOutgoingInit = 3;
constexpr int kOutgoingProgress = 4;
constexpr int kOutgoingRinging = 5;
constexpr int kOutgoingEarlyMedia = 6;
constexpr int kConnected = 7;
constexpr int kStreamsRunning = 8;
constexpr int kPausing = 9;
constexpr int kPaused = 10;
constexpr int kResuming = 11;
constexpr int kReferred = 12;
constexpr int kError = 13;
constexpr int kEnd = 14;
constexpr int kPausedByRemote = 15;
constexpr int kUpdatedByRemote = 16;
constexpr int kIncomingEarlyMedia = 17;
constexpr int kUpdating = 18;
constexpr int kReleased = 19;

// The library's tone ids whose sound a silent hang-up replaces.
constexpr LinphoneToneID kSilencedTones[] = {static_cast<LinphoneToneID>(0),
                                             static_cast<LinphoneToneID>(5)};
constexpr const char* kSilentToneFile = "/sin-tono.wav";

constexpr const char* kDeclinedReason = "603 Decline";
constexpr const char* kHungUpReason = "Colgada";

// "^[0-9*#A-Da-d]+$": what sendDtmf accepts.
bool isDtmf(const std::string& digits) {
  if (digits.empty()) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D') ||
           (c >= 'a' && c <= 'd');
  });
}

std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------- call events

void LinphoneSipEngine::onCallCreated(LinphoneCall* call) {
  const LinphoneBindings& lp = *lp_;
  if (lp.linphone_call_get_dir(call) != LinphoneCallIncoming) return;

  const std::string accountId = callAccountId(call);
  const auto routeIt = audioRoutes_.find(accountId);
  const AudioRoute* route = routeIt == audioRoutes_.end() ? nullptr : &routeIt->second;

  // The caller's contact ringtone first; the line's only when the caller has none.
  std::optional<std::string> ringtone;
  if (const LinphoneAddress* remote = lp.linphone_call_get_remote_address(call)) {
    if (std::optional<std::string> user = readCString(lp.linphone_address_get_username(remote))) {
      const auto it = contactRingtones_.find(ringtoneKey(*user));
      if (it != contactRingtones_.end()) ringtone = it->second;
    }
  }
  if (!ringtone && route) ringtone = route->ringtone;

  // A ringtone whose file is gone rings the default ring, not the line's.
  std::optional<std::string> ringFile;
  if (ringtone) ringFile = ringtoneFileFor(*ringtone);
  if (!ringFile) ringFile = defaultRingFile_;
  if (ringFile) {
    ScratchStrings text;
    lp.linphone_core_set_ring(core_, text(*ringFile));
  }

  const std::optional<std::string> wantedRinger = route ? route->ringer : std::nullopt;
  withDevices([&](const std::vector<DeviceRef>& devices) {
    const DeviceRef* ringer = deviceFor(devices, wantedRinger, false);
    if (!ringer) ringer = deviceFor(devices, defaultRingerDeviceId_, false);
    if (ringer) {
      lp.linphone_core_set_ringer_device(core_, lp.linphone_audio_device_get_id(ringer->device));
    }
  });
}

void LinphoneSipEngine::onCallStateChanged(LinphoneCall* call, int state, const char* message) {
  const LinphoneBindings& lp = *lp_;
  CallEntry& entry = entryFor(call);
  const platform::TimePoint now = platform::now();
  const bool over = entry.call.isOver();

  switch (state) {
    case kIdle:
      return;
    case kIncomingReceived:
    case kPushIncomingReceived:
    case kIncomingEarlyMedia:
      update(entry, entry.call.copyWith({.state = CallState::incoming}));
      return;
    case kOutgoingInit:
    case kOutgoingProgress:
      update(entry, entry.call.copyWith({.state = CallState::calling}));
      return;
    case kOutgoingRinging:
    case kOutgoingEarlyMedia:
      update(entry, entry.call.copyWith({.state = CallState::remoteRinging}));
      if (entry.speakerMuted) {
        // The library starts the ringback after this callback returns.
        ringbacksToStop_.push_back(call);
        if (!ringbackTimer_.active()) {
          ringbackTimer_ = platform::Timer::once(0, [this] {
            std::vector<LinphoneCall*> calls = std::move(ringbacksToStop_);
            ringbacksToStop_.clear();
            for (LinphoneCall* c : calls) {
              if (CallEntry* e = findCall(c)) stopRinging(*e);
            }
          });
        }
      }
      return;
    case kConnected:
    case kStreamsRunning:
      // A mute chosen while ringing holds once the call is answered.
      if (entry.call.muted) lp.linphone_call_set_microphone_muted(call, TRUE);
      if (entry.speakerMuted) lp.linphone_call_set_speaker_muted(call, TRUE);
      [[fallthrough]];
    case kResuming:
    case kPausedByRemote:
    case kUpdatedByRemote:
    case kUpdating:
      if (!over) {
        update(entry, entry.call.copyWith({.state = CallState::connected,
                                           .connectedAt = entry.call.connectedAt.value_or(now)}));
      }
      return;
    case kPausing:
    case kReferred:
      return;
    case kPaused:
      if (!over) update(entry, entry.call.copyWith({.state = CallState::held}));
      return;
    case kError:
      if (!over) {
        const CallEnd end = classifyCallError(entry.localEndReason,
                                              errorInfoText(lp.linphone_call_get_error_info(call)),
                                              readCString(message));
        update(entry,
               entry.call.copyWith({.state = end.state, .endedAt = now, .endReason = end.reason}));
      }
      return;
    case kEnd:
    case kReleased:
      if (!over) {
        update(entry,
               entry.call.copyWith(
                   {.state = endState(entry), .endedAt = now, .endReason = endReason(entry)}));
      }
      if (state == kReleased) releaseCall(call);
      return;
    default:
      return;
  }
}

LinphoneSipEngine::CallEntry& LinphoneSipEngine::entryFor(LinphoneCall* call) {
  if (CallEntry* existing = findCall(call)) return *existing;
  const LinphoneBindings& lp = *lp_;
  lp.linphone_call_ref(call);

  SipCall first;
  const LinphoneAddress* remote = lp.linphone_call_get_remote_address(call);
  if (remote) {
    first.remoteUri = lp.takeString(lp.linphone_address_as_string_uri_only(remote)).value_or("");
    first.remoteDisplayName = readCString(lp.linphone_address_get_display_name(remote));
  }
  first.id = "lp-" + std::to_string(platform::nowMillisSinceEpoch()) + "-" +
             std::to_string(++callCounter_);
  first.direction = lp.linphone_call_get_dir(call) == LinphoneCallIncoming
                        ? CallDirection::incoming
                        : CallDirection::outgoing;
  first.state =
      first.direction == CallDirection::incoming ? CallState::incoming : CallState::calling;
  first.accountId = callAccountId(call);
  first.startedAt = platform::now();

  auto entry = std::make_unique<CallEntry>();
  entry->nativeCall = call;
  entry->call = std::move(first);
  calls_.push_back(std::move(entry));
  CallEntry& added = *calls_.back();
  emit(added.call);
  return added;
}

LinphoneSipEngine::CallEntry* LinphoneSipEngine::findCall(const LinphoneCall* call) {
  for (const auto& entry : calls_) {
    if (entry->nativeCall == call) return entry.get();
  }
  return nullptr;
}

std::optional<std::string> LinphoneSipEngine::libraryMatch(LinphoneCall* call) {
  const LinphoneBindings& lp = *lp_;
  auto matchIn = [&](const LinphoneCallParams* params) -> std::optional<std::string> {
    if (!params) return std::nullopt;
    if (lp.linphone_call_params_get_account) {
      if (AccountEntry* entry = accountFor(lp.linphone_call_params_get_account(params))) {
        return entry->account.id;
      }
      return std::nullopt;
    }
    // liblinphone 5.1: the proxy configuration carries the line's id as its key.
    LinphoneProxyConfig* proxy = lp.linphone_call_params_get_proxy_config(params);
    if (!proxy) return std::nullopt;
    const std::optional<std::string> key = readCString(lp.linphone_proxy_config_get_idkey(proxy));
    if (!key) return std::nullopt;
    if (AccountEntry* entry = findAccount(*key)) return entry->account.id;
    return std::nullopt;
  };
  if (std::optional<std::string> id = matchIn(lp.linphone_call_get_params(call))) return id;
  // On 5.1 the parameters of an incoming call name no account; the library's
  // own match (the account whose domain is the called one) is in the current
  // parameters.
  return matchIn(lp.linphone_call_get_current_params(call));
}

std::string LinphoneSipEngine::callAccountId(LinphoneCall* call) {
  const LinphoneBindings& lp = *lp_;
  CallLineFacts facts;
  facts.incoming = lp.linphone_call_get_dir(call) == LinphoneCallIncoming;
  facts.libraryMatch = libraryMatch(call);
  if (facts.incoming) {
    const LinphoneAddress* to = lp.linphone_call_get_to_address(call);
    // The request URI carries the Contact's "zline" back. liblinphone 5.1 does
    // not show the request URI; a PBX that calls the Contact as it is (as
    // Asterisk does) repeats it in the To address, which 5.1 does show.
    if (lp.linphone_call_get_request_address) {
      if (const LinphoneAddress* request = lp.linphone_call_get_request_address(call)) {
        facts.lineParam = readCString(lp.linphone_address_get_uri_param(request, "zline"));
      }
    }
    if (!facts.lineParam && to) {
      facts.lineParam = readCString(lp.linphone_address_get_uri_param(to, "zline"));
    }
    if (to) facts.calledUser = readCString(lp.linphone_address_get_username(to));
    if (facts.calledUser) {
      if (to) facts.calledDomain = readCString(lp.linphone_address_get_domain(to));
      if (const LinphoneAddress* remote = lp.linphone_call_get_remote_address(call)) {
        facts.callerDomain = readCString(lp.linphone_address_get_domain(remote));
      }
    }
  }
  std::vector<const SipAccount*> accounts;
  accounts.reserve(accounts_.size());
  for (const auto& entry : accounts_) accounts.push_back(&entry->account);
  return chooseCallLine(facts, accounts);
}

void LinphoneSipEngine::update(CallEntry& entry, const SipCall& next) {
  const SipCall& current = entry.call;
  if (next.state == current.state && next.muted == current.muted &&
      next.connectedAt == current.connectedAt && next.endReason == current.endReason) {
    return;
  }
  entry.call = next;
  emit(entry.call);
}

void LinphoneSipEngine::emit(const SipCall& call) {
  if (!callEvents_.isClosed()) callEvents_.add(call);
}

CallState LinphoneSipEngine::endState(const CallEntry& entry) const {
  const LinphoneErrorInfo* info = lp_->linphone_call_get_error_info(entry.nativeCall);
  const int code = info ? lp_->linphone_error_info_get_protocol_code(info) : 0;
  return classifyCallEnd(entry.localEndReason, entry.call.connectedAt.has_value(), code,
                         errorInfoText(info))
      .state;
}

std::string LinphoneSipEngine::endReason(const CallEntry& entry) const {
  const LinphoneErrorInfo* info = lp_->linphone_call_get_error_info(entry.nativeCall);
  const int code = info ? lp_->linphone_error_info_get_protocol_code(info) : 0;
  return classifyCallEnd(entry.localEndReason, entry.call.connectedAt.has_value(), code,
                         errorInfoText(info))
      .reason;
}

void LinphoneSipEngine::setEndTones(bool enabled) {
  if (!core_) return;
  const LinphoneBindings& lp = *lp_;
  if (lp.linphone_core_enable_call_tone_indications) {
    lp.linphone_core_enable_call_tone_indications(core_, enabled ? TRUE : FALSE);
  } else {
    // liblinphone 5.1 keeps the switch in its configuration only.
    lp.linphone_config_set_int(lp.linphone_core_get_config(core_), "sound", "tone_indications",
                               enabled ? 1 : 0);
  }
  ScratchStrings text;
  const char* silent = text(dataDirectory_ + kSilentToneFile);
  for (LinphoneToneID id : kSilencedTones) {
    lp.linphone_core_set_tone(core_, id, enabled ? nullptr : silent);
  }
}

void LinphoneSipEngine::stopRinging(const CallEntry& entry) {
  if (!core_ || entry.call.connectedAt || entry.call.isOver()) return;
  lp_->linphone_core_stop_ringing(core_);
}

void LinphoneSipEngine::releaseCall(LinphoneCall* call) {
  auto it = std::find_if(calls_.begin(), calls_.end(),
                         [call](const auto& e) { return e->nativeCall == call; });
  if (it == calls_.end()) return;
  std::unique_ptr<CallEntry> entry = std::move(*it);
  calls_.erase(it);
  std::erase(ringbacksToStop_, call);
  if (entry->silent && silentCallCount_ > 0 && --silentCallCount_ == 0) setEndTones(true);
  lp_->linphone_call_unref(call);
}

// ---------------------------------------------------------------- shared helpers

LinphoneSipEngine::CallEntry& LinphoneSipEngine::require(const std::string& callId) {
  for (const auto& entry : calls_) {
    if (entry->call.id == callId && !entry->call.isOver()) return *entry;
  }
  throw SipException("No existe la llamada " + callId);
}

void LinphoneSipEngine::check(int result, const char* message) {
  if (result != 0) throw SipException(message);
}

const LinphoneSipEngine::DeviceRef* LinphoneSipEngine::deviceFor(
    const std::vector<DeviceRef>& devices, const std::optional<std::string>& id,
    bool forRecording) {
  if (!id) return nullptr;
  for (const DeviceRef& d : devices) {
    if (d.info.id == *id && (forRecording ? d.info.canRecord : d.info.canPlay)) return &d;
  }
  return nullptr;
}

void LinphoneSipEngine::withRouteDevices(
    const std::string& accountId,
    const std::function<void(LinphoneAudioDevice* input, LinphoneAudioDevice* output)>& apply) {
  const auto it = audioRoutes_.find(accountId);
  if (it == audioRoutes_.end() || (!it->second.input && !it->second.output)) return;
  const AudioRoute route = it->second;
  withDevices([&](const std::vector<DeviceRef>& devices) {
    const DeviceRef* input = deviceFor(devices, route.input, true);
    const DeviceRef* output = deviceFor(devices, route.output, false);
    apply(input ? input->device : nullptr, output ? output->device : nullptr);
  });
}

void LinphoneSipEngine::applyRoute(const std::string& accountId, LinphoneCallParams* params) {
  const LinphoneBindings& lp = *lp_;
  // liblinphone 5.1 cannot put devices on call parameters; the caller sets
  // them on the call as soon as it exists.
  if (!lp.linphone_call_params_set_input_audio_device ||
      !lp.linphone_call_params_set_output_audio_device) {
    return;
  }
  withRouteDevices(accountId, [&](LinphoneAudioDevice* input, LinphoneAudioDevice* output) {
    if (input) lp.linphone_call_params_set_input_audio_device(params, input);
    if (output) lp.linphone_call_params_set_output_audio_device(params, output);
  });
}

void LinphoneSipEngine::applyRoute(const std::string& accountId, LinphoneCall* call) {
  const LinphoneBindings& lp = *lp_;
  withRouteDevices(accountId, [&](LinphoneAudioDevice* input, LinphoneAudioDevice* output) {
    if (input) lp.linphone_call_set_input_audio_device(call, input);
    if (output) lp.linphone_call_set_output_audio_device(call, output);
  });
}

// ---------------------------------------------------------------- call control

std::vector<SipCall> LinphoneSipEngine::activeCalls() const {
  std::vector<SipCall> live;
  for (const auto& entry : calls_) {
    if (!entry->call.isOver()) live.push_back(entry->call);
  }
  return live;
}

platform::Task<SipCall> LinphoneSipEngine::call(std::string target, std::string accountId) {
  AccountEntry& line = requireRegistered(accountId);
  if (sip_text::trimBlanks(target).empty()) throw SipException("Número vacío");
  const LinphoneBindings& lp = *lp_;

  LinphoneAddress* destination = address(line.account.targetUri(target));
  LinphoneCallParams* params = lp.linphone_core_create_call_params(core_, nullptr);
  lp.linphone_call_params_enable_video(params, FALSE);
  if (lp.linphone_call_params_set_account) {
    lp.linphone_call_params_set_account(params, line.libraryAccount);
  } else {
    // liblinphone 5.1: the line's proxy configuration, found by the key the
    // registration gave it.
    ScratchStrings text;
    if (LinphoneProxyConfig* proxy =
            lp.linphone_core_get_proxy_config_by_idkey(core_, text(accountId))) {
      lp.linphone_call_params_set_proxy_config(params, proxy);
    }
  }
  LinphoneCall* native = nullptr;
  try {
    applyRoute(accountId, params);
    native = lp.linphone_core_invite_address_with_params(core_, destination, params);
  } catch (...) {
    lp.linphone_call_params_unref(params);
    lp.linphone_address_unref(destination);
    throw;
  }
  lp.linphone_call_params_unref(params);
  lp.linphone_address_unref(destination);
  if (!native) throw SipException("No se pudo llamar a " + target);

  applyRoute(accountId, native);
  co_return entryFor(native).call;
}

platform::Task<void> LinphoneSipEngine::answer(std::string callId,
                                               std::optional<std::string> recordTo) {
  CallEntry& entry = require(callId);
  if (entry.call.state != CallState::incoming) {
    throw SipException(std::string("La llamada no está sonando (") + nameOf(entry.call.state) +
                       ")");
  }
  const LinphoneBindings& lp = *lp_;
  LinphoneCall* native = entry.nativeCall;

  if (recordTo) {
    // The library writes the file itself once recording starts, but not the folder.
    const std::filesystem::path folder = std::filesystem::path(*recordTo).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) throw SipException("No se pudo crear la carpeta de la grabación " + folder.string());
  }

  applyRoute(entry.call.accountId, native);
  LinphoneCallParams* params = lp.linphone_core_create_call_params(core_, native);
  if (recordTo) {
    ScratchStrings text;
    lp.linphone_call_params_set_record_file(params, text(*recordTo));
  }
  const int result = lp.linphone_call_accept_with_params(native, params);
  lp.linphone_call_params_unref(params);
  check(result, "No se pudo atender");
  co_return;
}

platform::Task<void> LinphoneSipEngine::hangup(std::string callId, bool silent) {
  CallEntry& entry = require(callId);
  const LinphoneBindings& lp = *lp_;
  LinphoneCall* native = entry.nativeCall;

  if (silent && !entry.silent) {
    entry.silent = true;
    if (silentCallCount_++ == 0) setEndTones(false);
  }
  // The reason is set first and stays even when the library refuses.
  if (entry.call.state == CallState::incoming) {
    entry.localEndReason = kDeclinedReason;
    check(lp.linphone_call_decline(native, LinphoneReasonDeclined), "No se pudo rechazar");
  } else {
    entry.localEndReason = kHungUpReason;
    check(lp.linphone_call_terminate(native), "No se pudo colgar");
  }
  co_return;
}

platform::Task<void> LinphoneSipEngine::setHold(std::string callId, bool hold) {
  CallEntry& entry = require(callId);
  if (!entry.call.connectedAt) {
    throw SipException("Solo se puede poner en espera una llamada atendida");
  }
  if (hold == (entry.call.state == CallState::held)) co_return;
  LinphoneCall* native = entry.nativeCall;
  if (hold) {
    check(lp_->linphone_call_pause(native), "No se pudo poner en espera");
  } else {
    check(lp_->linphone_call_resume(native), "No se pudo retomar");
  }
}

platform::Task<void> LinphoneSipEngine::setMute(std::string callId, bool muted) {
  CallEntry& entry = require(callId);
  lp_->linphone_call_set_microphone_muted(entry.nativeCall, muted ? TRUE : FALSE);
  update(entry, entry.call.copyWith({.muted = muted}));
  co_return;
}

platform::Task<void> LinphoneSipEngine::setSpeakerMuted(std::string callId, bool muted) {
  CallEntry& entry = require(callId);
  entry.speakerMuted = muted;
  lp_->linphone_call_set_speaker_muted(entry.nativeCall, muted ? TRUE : FALSE);
  if (muted) stopRinging(entry);
  co_return;
}

platform::Task<void> LinphoneSipEngine::sendDtmf(std::string callId, std::string digits) {
  CallEntry& entry = require(callId);
  if (!isDtmf(digits)) throw SipException("DTMF inválido: " + digits);
  ScratchStrings text;
  check(lp_->linphone_call_send_dtmfs(entry.nativeCall, text(asciiUpper(digits))),
        "No se pudo mandar el DTMF (¿hay otro envío en curso?)");
  co_return;
}

platform::Task<void> LinphoneSipEngine::blindTransfer(std::string callId, std::string target) {
  CallEntry& entry = require(callId);
  AccountEntry& line = requireRegistered(entry.call.accountId);
  const LinphoneBindings& lp = *lp_;
  LinphoneCall* native = entry.nativeCall;

  LinphoneAddress* destination = address(line.account.targetUri(target));
  const int result = lp.linphone_call_transfer_to(native, destination);
  lp.linphone_address_unref(destination);
  check(result, ("No se pudo transferir a " + target).c_str());
  // The call ends when the transfer target answers; it ends with this reason.
  if (CallEntry* transferred = findCall(native)) {
    transferred->localEndReason = "Transferida a " + target;
  }
  co_return;
}

}  // namespace tavrin
