#pragma once
// SipEngine: the one way the application reaches SIP. Its single
// implementation drives liblinphone; the rest of the program sees only this
// interface and the value types beside it.
//
// Everything runs on the UI thread. Every Task member fails with SipException
// for the failures the operator should see; the operations that may create the
// library core on first use (registerAccount, playKeyTone, audioDevices,
// builtInRingtones, ringtoneFile, playLocal, startMicRecording) can also fail
// with the loading and start errors ("No se pudo cargar liblinphone: …",
// "liblinphone no pudo crear el core", "liblinphone no pudo arrancar"), or,
// when the library lacks a function the engine binds, with the
// std::invalid_argument that names it. After dispose, those operations fail
// with "El motor SIP ya se cerró".
//
// Stream events reach listeners asynchronously, after the code that caused them
// has finished, in the order they were emitted; a late listener does not get
// earlier events (registrations() is the snapshot for that).
//
// Default arguments live here only: implementations must not restate them.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/broadcast.h"
#include "platform/async/task.h"
#include "tavrin_sip/src/account_registration.h"
#include "tavrin_sip/src/audio_device.h"
#include "tavrin_sip/src/audio_route.h"
#include "tavrin_sip/src/call_audio_settings.h"
#include "tavrin_sip/src/ordered_map.h"
#include "tavrin_sip/src/registration_state.h"
#include "tavrin_sip/src/sip_account.h"
#include "tavrin_sip/src/sip_call.h"
#include "tavrin_sip/src/sip_engine_status.h"
#include "tavrin_sip/src/sip_exception.h"

namespace tavrin {

class SipEngine {
 public:
  SipEngine() = default;
  SipEngine(const SipEngine&) = delete;
  SipEngine& operator=(const SipEngine&) = delete;
  virtual ~SipEngine() = default;

  // ---- Events and snapshots ----

  // One event each time a line's registration state changes to a different value.
  virtual platform::Stream<AccountRegistration> registrationChanges() const = 0;
  // A snapshot when a call is first seen and whenever its state, muted,
  // connectedAt or endReason changes.
  virtual platform::Stream<SipCall> callUpdates() const = 0;
  // A copy of account id -> state at the moment of the call, in insertion order.
  virtual OrderedMap<RegistrationState> registrations() const = 0;
  // The snapshots of every tracked call that is not over, in the order the calls appeared.
  virtual std::vector<SipCall> activeCalls() const = 0;

  // ---- Lines ----

  // Completes once the line is registered. ("register" is a C++ keyword.)
  // Fails e.g. with "Usuario o contraseña incorrectos" (code 401/403) or
  // "Sin respuesta de la central" (code 408).
  virtual platform::Task<void> registerAccount(SipAccount account, std::string password) = 0;
  // Ends the line's live calls, un-registers it (waiting at most 3 s) and forgets
  // it. Never fails for an unknown id; does nothing before the core exists.
  virtual platform::Task<void> unregister(std::string accountId) = 0;

  // ---- Calls ----

  // The new outgoing call, already published on callUpdates.
  virtual platform::Task<SipCall> call(std::string target, std::string accountId) = 0;
  // Answers a ringing incoming call; recordTo names the file startRecording
  // records into. A call answered with recordTo plays to no device at the desk
  // until its speaker is unmuted, whatever its speaker mute, so its recording
  // holds the caller in full while the operator hears nothing of it.
  virtual platform::Task<void> answer(std::string callId,
                                      std::optional<std::string> recordTo = std::nullopt) = 0;
  // Declines a ringing incoming call ("603 Decline"), ends any other ("Colgada").
  // silent: while such a call is not yet released, the end-of-call tones are off.
  virtual platform::Task<void> hangup(std::string callId, bool silent = false) = 0;
  virtual platform::Task<void> setHold(std::string callId, bool hold) = 0;
  // Mutes the microphone; publishes the snapshot with the new muted.
  virtual platform::Task<void> setMute(std::string callId, bool muted) = 0;
  // Mutes what the operator hears of the call (and its ringing); no snapshot
  // change. Unmuting a call answered with recordTo renegotiates it (the far end
  // gets a re-INVITE): only then does its audio reach the operator's output.
  virtual platform::Task<void> setSpeakerMuted(std::string callId, bool muted) = 0;
  virtual platform::Task<void> sendDtmf(std::string callId, std::string digits) = 0;
  virtual platform::Task<void> blindTransfer(std::string callId, std::string target) = 0;

  // ---- Recording and playback ----

  virtual platform::Task<void> startRecording(std::string callId) = 0;
  virtual platform::Task<void> stopRecording(std::string callId) = 0;
  // Completes when the file has played, when the call is over, or at a deadline.
  virtual platform::Task<void> playToCall(std::string callId, std::string path) = 0;
  // Stops the previous local playback, plays on outputId or the default output;
  // completes when played or stopped.
  virtual platform::Task<void> playLocal(std::string path,
                                         std::optional<std::string> outputId = std::nullopt) = 0;
  // Completes 60 ms after stopping a playback, at once when nothing played.
  virtual platform::Task<void> stopLocalPlayback() = 0;
  // Records the microphone into a WAV file, stopping a running recording first.
  virtual platform::Task<void> startMicRecording(
      std::string path, std::optional<std::string> inputId = std::nullopt) = 0;
  // The recorded length in whole milliseconds; zero when nothing was recording.
  virtual platform::Task<std::chrono::milliseconds> stopMicRecording() = 0;
  // The microphone recording's input level, 0 to 1; 0 when nothing records.
  virtual double micRecordingLevel() = 0;

  // ---- Devices and sounds ----

  // In the library's order; reload rescans the sound devices first.
  virtual platform::Task<std::vector<AudioDevice>> audioDevices(bool reload = false) = 0;
  // Those of the seven stock ring file names that exist beside the library's default ring.
  virtual platform::Task<std::vector<std::string>> builtInRingtones() = 0;
  // The file for "builtin:<stock name>" or for an existing path; nothing otherwise.
  virtual platform::Task<std::optional<std::string>> ringtoneFile(std::string ringtone) = 0;
  // A one-character key plays its DTMF tone locally for 120 ms; anything else does nothing.
  virtual platform::Task<void> playKeyTone(std::string key) = 0;

  // ---- Settings pushed in by the audio routing ----

  virtual platform::Task<void> setAudioRoutes(OrderedMap<AudioRoute> routes) = 0;
  // ringtoneKey(number) -> ringtone value.
  virtual platform::Task<void> setContactRingtones(OrderedMap<std::string> ringtones) = 0;
  virtual platform::Task<void> setCallAudioSettings(CallAudioSettings settings) = 0;

  // ---- Life cycle ----

  // Whether the library is open and its core runs, and why not when it failed
  // to open or start. Engines that cannot tell stay idle.
  virtual SipEngineStatus status() const { return {}; }

  // Un-registers every line, stops recording and playback, releases the library
  // and closes both streams. Runs once; a second call completes at once.
  virtual platform::Task<void> dispose() = 0;
};

}  // namespace tavrin
