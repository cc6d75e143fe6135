#include "tavrin_linphone/src/engine_call_table.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/call_line.h"
#include "tavrin_linphone/src/scratch_strings.h"
#include "tavrin_sip/src/sip_exception.h"
#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

namespace {

// The library's tone ids whose sound a silent hang-up replaces.
constexpr LinphoneToneID kSilencedTones[] = {static_cast<LinphoneToneID>(0),
                                             static_cast<LinphoneToneID>(5)};
constexpr const char* kSilentToneFile = "/sin-tono.wav";

constexpr const char* kDeclinedReason = "603 Decline";
constexpr const char* kHungUpReason = "Colgada";
constexpr const char* kUnregisteredEndReason = "Cuenta desregistrada";

// "^[0-9*#A-Da-d]+$": what sendDtmf accepts.
bool isDtmf(const std::string& digits) {
  if (digits.empty()) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D') ||
           (c >= 'a' && c <= 'd');
  });
}

constexpr const char* kDtmfRefused = "No se pudo mandar el DTMF (¿hay otro envío en curso?)";

// A non-zero library result raises SipException(message).
void check(int result, const char* message) {
  if (result != 0) throw SipException(message);
}

}  // namespace

EngineCallTable::EngineCallTable(EngineCoreHost& host, EngineLineRegistry& lines,
                                 EngineAudioRouting& routing)
    : host_(host), lines_(lines), routing_(routing) {}

// ---------------------------------------------------------------- call events

void EngineCallTable::onCallCreated(LinphoneCall* call) {
  if (host_.lp().linphone_call_get_dir(call) != LinphoneCallIncoming) return;
  routing_.prepareRinging(call, lineOf(call));
}

void EngineCallTable::onCallStateChanged(LinphoneCall* call, int state, const char* message) {
  const LinphoneBindings& lp = host_.lp();
  Entry& entry = entryFor(call);
  const CallStep step =
      stepCall(entry.call, entry.localEndReason, static_cast<LibraryCallState>(state),
               platform::now(), [&] { return endFacts(call, message); });

  if (step.reapplyMutes) {
    // A mute chosen while ringing holds once the call is answered.
    if (entry.call.muted) lp.linphone_call_set_microphone_muted(call, TRUE);
    // A call on the silent output is heard by nobody already, and the
    // library's mute would silence its recording as well.
    if (entry.speakerMuted && !entry.silentOutput) lp.linphone_call_set_speaker_muted(call, TRUE);
  }
  if (step.next) book_.update(entry, *step.next);
  if (step.remoteRinging && entry.speakerMuted) stopRingbackSoon(call);
  if (step.released) releaseCall(call);
}

CallEndFacts EngineCallTable::endFacts(LinphoneCall* call, const char* message) const {
  const LinphoneBindings& lp = host_.lp();
  const LinphoneErrorInfo* info = lp.linphone_call_get_error_info(call);
  CallEndFacts facts;
  facts.protocolCode = info ? lp.linphone_error_info_get_protocol_code(info) : 0;
  facts.errorText = host_.errorInfoText(info);
  facts.message = readCString(message);
  return facts;
}

EngineCallTable::Entry& EngineCallTable::entryFor(LinphoneCall* call) {
  if (Entry* existing = book_.find(call)) return *existing;
  const LinphoneBindings& lp = host_.lp();
  lp.linphone_call_ref(call);

  SipCall first;
  const LinphoneAddress* remote = lp.linphone_call_get_remote_address(call);
  if (remote) {
    first.remoteUri = lp.takeString(lp.linphone_address_as_string_uri_only(remote)).value_or("");
    first.remoteDisplayName = readCString(lp.linphone_address_get_display_name(remote));
  }
  first.id = book_.newCallId(platform::nowMillisSinceEpoch());
  first.direction = lp.linphone_call_get_dir(call) == LinphoneCallIncoming
                        ? CallDirection::incoming
                        : CallDirection::outgoing;
  first.state =
      first.direction == CallDirection::incoming ? CallState::incoming : CallState::calling;
  first.accountId = lineOf(call);
  first.startedAt = platform::now();
  return book_.add(call, std::move(first));
}

std::optional<std::string> EngineCallTable::libraryMatch(LinphoneCall* call) {
  const LinphoneBindings& lp = host_.lp();
  auto matchIn = [&](const LinphoneCallParams* params) -> std::optional<std::string> {
    if (!params) return std::nullopt;
    if (lp.linphone_call_params_get_account) {
      if (const auto* line = lines_.find(lp.linphone_call_params_get_account(params))) {
        return line->account.id;
      }
      return std::nullopt;
    }
    // liblinphone 5.1: the proxy configuration carries the line's id as its key.
    LinphoneProxyConfig* proxy = lp.linphone_call_params_get_proxy_config(params);
    if (!proxy) return std::nullopt;
    const std::optional<std::string> key = readCString(lp.linphone_proxy_config_get_idkey(proxy));
    if (!key) return std::nullopt;
    if (const auto* line = lines_.find(std::string_view(*key))) return line->account.id;
    return std::nullopt;
  };
  if (std::optional<std::string> id = matchIn(lp.linphone_call_get_params(call))) return id;
  // On 5.1 the parameters of an incoming call name no account; the library's
  // own match (the account whose domain is the called one) is in the current
  // parameters.
  return matchIn(lp.linphone_call_get_current_params(call));
}

std::string EngineCallTable::lineOf(LinphoneCall* call) {
  const LinphoneBindings& lp = host_.lp();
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
  return chooseCallLine(facts, lines_.accounts());
}

// ---------------------------------------------------------------- ringing and tones

void EngineCallTable::setEndTones(bool enabled) {
  LinphoneCore* core = host_.core();
  if (!core) return;
  const LinphoneBindings& lp = host_.lp();
  if (lp.linphone_core_enable_call_tone_indications) {
    lp.linphone_core_enable_call_tone_indications(core, enabled ? TRUE : FALSE);
  } else {
    // liblinphone 5.1 keeps the switch in its configuration only.
    lp.linphone_config_set_int(lp.linphone_core_get_config(core), "sound", "tone_indications",
                               enabled ? 1 : 0);
  }
  ScratchStrings text;
  const char* silent = text(host_.dataDirectory() + kSilentToneFile);
  for (LinphoneToneID id : kSilencedTones) {
    lp.linphone_core_set_tone(core, id, enabled ? nullptr : silent);
  }
}

void EngineCallTable::stopRinging(const Entry& entry) {
  if (!host_.core() || entry.call.connectedAt || entry.call.isOver()) return;
  host_.lp().linphone_core_stop_ringing(host_.core());
}

void EngineCallTable::stopRingbackSoon(LinphoneCall* call) {
  // The library starts the ringback after the current callback returns.
  ringbacksToStop_.push_back(call);
  if (ringbackTimer_.active()) return;
  ringbackTimer_ = platform::Timer::once(0, [this] {
    std::vector<LinphoneCall*> calls = std::move(ringbacksToStop_);
    ringbacksToStop_.clear();
    for (LinphoneCall* c : calls) {
      if (const Entry* e = book_.find(c)) stopRinging(*e);
    }
  });
}

void EngineCallTable::releaseCall(LinphoneCall* call) {
  CallBook<LinphoneCall>::Removal removal = book_.remove(call);
  if (!removal.entry) return;
  std::erase(ringbacksToStop_, call);
  if (removal.lastSilent) setEndTones(true);
  host_.lp().linphone_call_unref(call);
}

void EngineCallTable::releaseAll() {
  const LinphoneBindings& lp = host_.lp();
  for (const auto& entry : book_.takeAll()) lp.linphone_call_unref(entry->native);
}

// ---------------------------------------------------------------- call control

void EngineCallTable::speakAs(const EngineLineRegistry::Line& line, LinphoneCallParams* params) {
  const LinphoneBindings& lp = host_.lp();
  if (lp.linphone_call_params_set_account) {
    lp.linphone_call_params_set_account(params, line.libraryAccount);
    return;
  }
  // liblinphone 5.1: the line's proxy configuration, found by the key the
  // registration gave it.
  ScratchStrings text;
  if (LinphoneProxyConfig* proxy =
          lp.linphone_core_get_proxy_config_by_idkey(host_.core(), text(line.account.id))) {
    lp.linphone_call_params_set_proxy_config(params, proxy);
  }
}

platform::Task<SipCall> EngineCallTable::call(std::string target, std::string accountId) {
  const EngineLineRegistry::Line& line = lines_.requireRegistered(accountId);
  if (sip_text::trimBlanks(target).empty()) throw SipException("Número vacío");
  const LinphoneBindings& lp = host_.lp();
  LinphoneCore* core = host_.core();

  LinphoneAddress* destination = host_.createAddress(line.account.targetUri(target));
  LinphoneCallParams* params = lp.linphone_core_create_call_params(core, nullptr);
  lp.linphone_call_params_enable_video(params, FALSE);
  speakAs(line, params);
  LinphoneCall* native = nullptr;
  try {
    routing_.applyRoute(accountId, params);
    native = lp.linphone_core_invite_address_with_params(core, destination, params);
  } catch (...) {
    lp.linphone_call_params_unref(params);
    lp.linphone_address_unref(destination);
    throw;
  }
  lp.linphone_call_params_unref(params);
  lp.linphone_address_unref(destination);
  if (!native) throw SipException("No se pudo llamar a " + target);

  routing_.applyRoute(accountId, native);
  co_return entryFor(native).call;
}

platform::Task<void> EngineCallTable::answer(std::string callId,
                                             std::optional<std::string> recordTo) {
  Entry& entry = require(callId);
  if (entry.call.state != CallState::incoming) {
    throw SipException(std::string("La llamada no está sonando (") + nameOf(entry.call.state) +
                       ")");
  }
  const LinphoneBindings& lp = host_.lp();
  LinphoneCall* native = entry.native;

  if (recordTo) {
    // The library writes the file itself once recording starts, but not the folder.
    const std::filesystem::path folder = std::filesystem::path(*recordTo).parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) throw SipException("No se pudo crear la carpeta de la grabación " + folder.string());
  }

  routing_.applyRoute(entry.call.accountId, native);
  // A call answered to be recorded is heard at the desk only once its speaker
  // is unmuted: its audio goes to the silent output, which the library takes
  // only when the audio starts, so it is chosen now.
  if (recordTo && !routing_.playSilently(native)) {
    throw SipException("No se pudo grabar la llamada sin que se escuche");
  }
  LinphoneCallParams* params = lp.linphone_core_create_call_params(host_.core(), native);
  if (recordTo) {
    ScratchStrings text;
    lp.linphone_call_params_set_record_file(params, text(*recordTo));
  }
  const std::string accountId = entry.call.accountId;
  if (recordTo) entry.silentOutput = true;
  const int result = lp.linphone_call_accept_with_params(native, params);
  lp.linphone_call_params_unref(params);
  if (result != 0 && recordTo) {
    // Not answered: it rings on, to be answered and heard like any call.
    if (Entry* still = book_.find(native)) {
      still->silentOutput = false;
      routing_.playToOperator(accountId, native);
    }
  }
  check(result, "No se pudo atender");
  co_return;
}

platform::Task<void> EngineCallTable::hangup(std::string callId, bool silent) {
  Entry& entry = require(callId);
  const LinphoneBindings& lp = host_.lp();
  LinphoneCall* native = entry.native;

  if (silent && book_.markSilent(entry)) setEndTones(false);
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

platform::Task<void> EngineCallTable::setHold(std::string callId, bool hold) {
  Entry& entry = require(callId);
  if (!entry.call.connectedAt) {
    throw SipException("Solo se puede poner en espera una llamada atendida");
  }
  if (hold == (entry.call.state == CallState::held)) co_return;
  const LinphoneBindings& lp = host_.lp();
  LinphoneCall* native = entry.native;
  if (hold) {
    check(lp.linphone_call_pause(native), "No se pudo poner en espera");
  } else {
    check(lp.linphone_call_resume(native), "No se pudo retomar");
  }
}

platform::Task<void> EngineCallTable::setMute(std::string callId, bool muted) {
  Entry& entry = require(callId);
  host_.lp().linphone_call_set_microphone_muted(entry.native, muted ? TRUE : FALSE);
  book_.update(entry, entry.call.copyWith({.muted = muted}));
  co_return;
}

platform::Task<void> EngineCallTable::setSpeakerMuted(std::string callId, bool muted) {
  Entry& entry = require(callId);
  const LinphoneBindings& lp = host_.lp();
  LinphoneCall* native = entry.native;
  entry.speakerMuted = muted;
  if (entry.silentOutput) {
    // Heard by nobody already; the library's mute would silence the recording.
    if (muted) co_return;
    // The operator's output again. The library takes it when the call's audio
    // restarts: a held call's resume does that, a live call is renegotiated
    // (a re-INVITE) so that the operator hears it now.
    entry.silentOutput = false;
    routing_.playToOperator(entry.call.accountId, native);
    lp.linphone_call_set_speaker_muted(native, FALSE);
    if (entry.call.state != CallState::connected) co_return;
    LinphoneCallParams* params = lp.linphone_core_create_call_params(host_.core(), native);
    const int result = lp.linphone_call_update(native, params);
    lp.linphone_call_params_unref(params);
    check(result, "No se pudo activar el parlante");
    co_return;
  }
  lp.linphone_call_set_speaker_muted(native, muted ? TRUE : FALSE);
  if (muted) stopRinging(entry);
  co_return;
}

platform::Task<void> EngineCallTable::sendDtmf(std::string callId, std::string digits) {
  Entry& entry = require(callId);
  if (!isDtmf(digits)) throw SipException("DTMF inválido: " + digits);
  ScratchStrings text;
  const int sent =
      host_.lp().linphone_call_send_dtmfs(entry.native, text(sip_text::asciiUpper(digits)));
  // -2: an earlier sequence is still going out, and this one goes once it is
  // done; anything else is the library's refusal (-1: the call has no
  // running audio, as while it is held).
  if (sent == -2) throw SipBusyException(kDtmfRefused);
  check(sent, kDtmfRefused);
  co_return;
}

platform::Task<void> EngineCallTable::blindTransfer(std::string callId, std::string target) {
  Entry& entry = require(callId);
  const EngineLineRegistry::Line& line = lines_.requireRegistered(entry.call.accountId);
  const LinphoneBindings& lp = host_.lp();
  LinphoneCall* native = entry.native;

  LinphoneAddress* destination = host_.createAddress(line.account.targetUri(target));
  const int result = lp.linphone_call_transfer_to(native, destination);
  lp.linphone_address_unref(destination);
  check(result, ("No se pudo transferir a " + target).c_str());
  // The call ends when the transfer target answers; it ends with this reason.
  if (Entry* transferred = book_.find(native)) {
    transferred->localEndReason = "Transferida a " + target;
  }
  co_return;
}

void EngineCallTable::endCallsOfLine(const std::string& accountId) {
  const LinphoneBindings& lp = host_.lp();
  // Terminating may change the table, so work on a copy.
  for (LinphoneCall* native : book_.liveOfLine(accountId)) {
    Entry* entry = book_.find(native);
    if (!entry || entry->call.isOver()) continue;
    entry->localEndReason = kUnregisteredEndReason;
    (void)lp.linphone_call_terminate(native);
  }
}

}  // namespace tavrin
