#pragma once
// LinphoneSipEngine: the SipEngine over liblinphone 5.1, opened at run time.
//
// A thin facade over the parts that own the engine's state, each in its own
// file:
//   EngineCoreHost       the bindings, the factory, the core and its
//                        callbacks, the 20 ms iteration, the transports and
//                        the call audio settings
//   EngineLineRegistry   the lines: accounts, credentials, registration waits
//                        (states and waits in LineRegistrations)
//   EngineCallTable      the calls: entries, end reasons, ringing, call
//                        control (bookkeeping in CallBook, steps in stepCall)
//   EngineAudioRouting   devices, each line's routes, ringtones, key tones
//                        (choices in RoutingChoices)
//   EngineMediaPlayback  call recording, playback, the microphone recorder
// The facade owns the parts, routes the library's callbacks to them, and does
// what spans several (unregister ends a line's calls first; dispose and
// release take every part down in order).
//
// Everything runs on the UI thread. Every library callback arrives inside the
// 20 ms iteration or inside the library call that caused it.
//
// Lifetime: each part holds one reference on every library object it keeps
// and releases each itself. Pending waits (registration answers) and timers
// belong to the parts, so destroying the engine (even without dispose) never
// resumes anything on a dead object; the core is then released at once.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/broadcast.h"
#include "platform/async/task.h"
#include "tavrin_linphone/src/engine_audio_routing.h"
#include "tavrin_linphone/src/engine_call_table.h"
#include "tavrin_linphone/src/engine_core_host.h"
#include "tavrin_linphone/src/engine_line_registry.h"
#include "tavrin_linphone/src/engine_media_playback.h"
#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {

class LinphoneSipEngine final : public SipEngine {
 public:
  // The engine's waits. The defaults are the product's; tests shorten them so
  // that they need not sit out a silent registrar.
  struct Options {
    // How long register waits for the registrar's outcome before it fails
    // with "Sin respuesta de la central" (408).
    int registrationTimeoutMs = 15000;
    // How long an un-registration waits for the registrar's confirmation;
    // running out of time is not an error.
    int unregistrationTimeoutMs = 3000;
    // How long an incoming call rings unanswered before the library ends it.
    int incomingTimeoutSeconds = 180;
  };

  // Stores the paths; touches neither the disk nor the library. dataDirectory
  // is the library's data and configuration directory, logDirectory where it
  // writes "linphone.log"; both are created when the core is first needed.
  LinphoneSipEngine(std::string dataDirectory, std::string logDirectory);
  LinphoneSipEngine(std::string dataDirectory, std::string logDirectory, Options options);
  ~LinphoneSipEngine() override;

  // ---- Events and snapshots ----
  platform::Stream<AccountRegistration> registrationChanges() const override;
  platform::Stream<SipCall> callUpdates() const override;
  OrderedMap<RegistrationState> registrations() const override;
  std::vector<SipCall> activeCalls() const override;

  // ---- Lines ----
  platform::Task<void> registerAccount(SipAccount account, std::string password) override;
  platform::Task<void> unregister(std::string accountId) override;

  // ---- Calls ----
  platform::Task<SipCall> call(std::string target, std::string accountId) override;
  platform::Task<void> answer(std::string callId, std::optional<std::string> recordTo) override;
  platform::Task<void> hangup(std::string callId, bool silent) override;
  platform::Task<void> setHold(std::string callId, bool hold) override;
  platform::Task<void> setMute(std::string callId, bool muted) override;
  platform::Task<void> setSpeakerMuted(std::string callId, bool muted) override;
  platform::Task<void> sendDtmf(std::string callId, std::string digits) override;
  platform::Task<void> blindTransfer(std::string callId, std::string target) override;

  // ---- Recording and playback ----
  platform::Task<void> startRecording(std::string callId) override;
  platform::Task<void> stopRecording(std::string callId) override;
  platform::Task<void> playToCall(std::string callId, std::string path) override;
  platform::Task<void> playLocal(std::string path, std::optional<std::string> outputId) override;
  platform::Task<void> stopLocalPlayback() override;
  platform::Task<void> startMicRecording(std::string path,
                                         std::optional<std::string> inputId) override;
  platform::Task<std::chrono::milliseconds> stopMicRecording() override;
  double micRecordingLevel() override;

  // ---- Devices and sounds ----
  platform::Task<std::vector<AudioDevice>> audioDevices(bool reload) override;
  platform::Task<std::vector<std::string>> builtInRingtones() override;
  platform::Task<std::optional<std::string>> ringtoneFile(std::string ringtone) override;
  platform::Task<void> playKeyTone(std::string key) override;

  // ---- Settings pushed in by the audio routing ----
  platform::Task<void> setAudioRoutes(OrderedMap<AudioRoute> routes) override;
  platform::Task<void> setContactRingtones(OrderedMap<std::string> ringtones) override;
  platform::Task<void> setCallAudioSettings(CallAudioSettings settings) override;

  // ---- Life cycle ----
  SipEngineStatus status() const override;
  platform::Task<void> dispose() override;

  // The library core while the engine runs, else null. For tests, which read
  // the library's settings back through it; nothing else may use it.
  LinphoneCore* nativeCore() const { return host_.core(); }

  // The Contact URI parameter value of a line (see line_param.h).
  static std::string lineParamValue(std::string_view accountId);

 private:
  // Releases everything the parts hold of the core and the core itself
  // (dispose and the destructor); no callback reaches the engine afterwards.
  void releaseCore();

  // Declared in the order they depend on each other: each part only uses
  // those above it, and they are destroyed the other way round.
  EngineCoreHost host_;
  EngineLineRegistry lines_;
  EngineAudioRouting routing_;
  EngineCallTable calls_;
  EngineMediaPlayback media_;
};

}  // namespace tavrin
