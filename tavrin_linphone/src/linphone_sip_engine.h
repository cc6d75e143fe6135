#pragma once
// LinphoneSipEngine: the SipEngine over liblinphone 5.1, opened at run time.
//
// The class is split over three files that share this header:
//   linphone_sip_engine.cpp        the core (lazy creation, the 20 ms iteration,
//                                  transports, audio settings, the setters, the
//                                  streams, dispose) and the lines (register,
//                                  unregister, the registration callback)
//   linphone_sip_engine_calls.cpp  call events and call control
//   linphone_sip_engine_media.cpp  devices, ringtones, tones, recording, playback
//
// Everything runs on the UI thread. The library's own iteration is off: the
// engine calls linphone_core_iterate every 20 ms from the GLib main loop, so
// every library callback arrives on this thread, inside that iteration or
// inside the library call that caused it.
//
// Lifetime: the engine holds one reference on every library object it keeps
// and releases each itself. Pending waits (registration answers) and timers
// belong to the engine, so destroying it (even without dispose) never resumes
// anything on a dead object; the core is then released at once.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/broadcast.h"
#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "tavrin_linphone/src/bindings.h"
#include "tavrin_linphone/src/datagram_guard.h"
#include "tavrin_linphone/src/registration_wait.h"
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
  };

  // Stores the paths; touches neither the disk nor the library. dataDirectory
  // is the library's data and configuration directory, logDirectory where it
  // writes "linphone.log"; both are created when the core is first needed.
  LinphoneSipEngine(std::string dataDirectory, std::string logDirectory);
  LinphoneSipEngine(std::string dataDirectory, std::string logDirectory, Options options);
  ~LinphoneSipEngine() override;

  // ---- Events and snapshots (core) ----
  platform::Stream<AccountRegistration> registrationChanges() const override;
  platform::Stream<SipCall> callUpdates() const override;
  OrderedMap<RegistrationState> registrations() const override;
  std::vector<SipCall> activeCalls() const override;  // calls file

  // ---- Lines ----
  platform::Task<void> registerAccount(SipAccount account, std::string password) override;
  platform::Task<void> unregister(std::string accountId) override;

  // ---- Calls (calls file) ----
  platform::Task<SipCall> call(std::string target, std::string accountId) override;
  platform::Task<void> answer(std::string callId, std::optional<std::string> recordTo) override;
  platform::Task<void> hangup(std::string callId, bool silent) override;
  platform::Task<void> setHold(std::string callId, bool hold) override;
  platform::Task<void> setMute(std::string callId, bool muted) override;
  platform::Task<void> setSpeakerMuted(std::string callId, bool muted) override;
  platform::Task<void> sendDtmf(std::string callId, std::string digits) override;
  platform::Task<void> blindTransfer(std::string callId, std::string target) override;

  // ---- Recording, playback, devices and sounds (media file) ----
  platform::Task<void> startRecording(std::string callId) override;
  platform::Task<void> stopRecording(std::string callId) override;
  platform::Task<void> playToCall(std::string callId, std::string path) override;
  platform::Task<void> playLocal(std::string path, std::optional<std::string> outputId) override;
  platform::Task<void> stopLocalPlayback() override;
  platform::Task<void> startMicRecording(std::string path,
                                         std::optional<std::string> inputId) override;
  platform::Task<std::chrono::milliseconds> stopMicRecording() override;
  double micRecordingLevel() override;
  platform::Task<std::vector<AudioDevice>> audioDevices(bool reload) override;
  platform::Task<std::vector<std::string>> builtInRingtones() override;
  platform::Task<std::optional<std::string>> ringtoneFile(std::string ringtone) override;
  platform::Task<void> playKeyTone(std::string key) override;

  // ---- Settings pushed in by the audio routing (core) ----
  platform::Task<void> setAudioRoutes(OrderedMap<AudioRoute> routes) override;
  platform::Task<void> setContactRingtones(OrderedMap<std::string> ringtones) override;
  platform::Task<void> setCallAudioSettings(CallAudioSettings settings) override;

  // ---- Life cycle ----
  platform::Task<void> dispose() override;

  // The library core while the engine runs, else null. For tests, which read
  // the library's settings back through it; nothing else may use it.
  LinphoneCore* nativeCore() const { return core_; }

  // The Contact URI parameter value of a line: the id with every character
  // outside A-Z, a-z, 0-9, "-", "_" and "." replaced by "_", one "_" per UTF-16
  // code unit (so a character outside the BMP gives two).
  static std::string lineParamValue(std::string_view accountId);

 private:
  // One line handed to the library, kept in the account table from register
  // until it is removed.
  struct AccountEntry {
    SipAccount account;
    LinphoneAccount* libraryAccount = nullptr;  // one reference, ours
    // This line's own credentials (one reference, ours). The library keeps a
    // single entry per user and domain; when another line with the same user
    // and domain is removed, these are handed to the library again.
    LinphoneAuthInfo* authInfo = nullptr;
    // Set while register or an un-registration waits for the registrar.
    std::shared_ptr<RegistrationWait> pendingWait;
  };

  // One native call the engine has seen (call events, calls file). Entries are
  // added by the calls file; unregister ends their calls and dispose releases
  // what is left.
  struct CallEntry {
    LinphoneCall* nativeCall = nullptr;  // one reference, ours (linphone_call_ref)
    SipCall call;                        // the snapshot last published
    // Set by the engine's own operations before they end a call ("603 Decline",
    // "Colgada", "Transferida a …", "Cuenta desregistrada").
    std::optional<std::string> localEndReason;
    bool silent = false;        // hung up with the silent option
    bool speakerMuted = false;  // the operator muted the call's playback
  };

  // ---- Core (linphone_sip_engine.cpp) ----

  // The bindings, creating and starting the core first when there is none.
  // SipException "El motor SIP ya se cerró" after dispose; the loading and start
  // errors otherwise. Synchronous, so two operations never make two cores.
  const LinphoneBindings& ensureCore();
  // Adds a transport to the enabled ones (they are only ever added) and hands
  // the whole set to the core, each on a random port.
  void ensureTransport(SipTransport transport);
  // Points the datagram guard at the UDP port the core now listens on.
  void guardUdpPort();
  void applyAudioSettings();
  void iterate();
  // Releases everything the core holds and the core itself (dispose and the
  // destructor); no callback reaches the engine afterwards.
  void releaseCore();

  // The library's callbacks, forwarded to the engine that owns their core.
  static void accountRegistrationTrampoline(LinphoneCore* core, LinphoneAccount* account,
                                            LinphoneRegistrationState state, const char* message);
  static void callStateTrampoline(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state,
                                  const char* message);
  static void callCreatedTrampoline(LinphoneCore* core, LinphoneCall* call);
  static LinphoneSipEngine* engineFor(LinphoneCore* core);

  // ---- Lines (linphone_sip_engine.cpp), shared with the calls file ----

  void onRegistrationChanged(LinphoneAccount* libraryAccount, int state, const char* message);
  // Stores and publishes a line's state when it changed.
  void setRegistration(const std::string& accountId, const RegistrationState& state);
  RegistrationState registrationOf(const std::string& accountId) const;
  // "<code> <phrase>", "<code>", or nothing (null info or code 0).
  std::optional<std::string> errorInfoText(const LinphoneErrorInfo* info) const;
  AccountEntry* accountFor(const LinphoneAccount* libraryAccount);
  AccountEntry* findAccount(std::string_view accountId);
  // The entry of a registered line; else SipException "La cuenta no está registrada".
  AccountEntry& requireRegistered(const std::string& accountId);
  // A new library address; SipException "Dirección SIP inválida: <uri>" when
  // the library refuses it. The caller releases it with linphone_address_unref.
  LinphoneAddress* address(const std::string& uri);
  // Takes a line out of the library; with sendUnregister, a registered line is
  // un-registered first (waiting at most the un-registration time). Completes
  // with nothing once done. When a newer operation took the line over meanwhile
  // it completes, having touched nothing more, with the reason that operation
  // gave; `reason` is what this one tells an older operation still waiting on
  // the line.
  platform::Task<std::optional<std::string>> removeAccount(std::string accountId,
                                                           bool sendUnregister, std::string reason);
  // The synchronous end of removeAccount: out of the table and the library.
  void detachAccount(const std::string& accountId);
  void removeAuth(const SipAccount& account);
  std::optional<int> accountErrorCode(const AccountEntry& entry) const;
  static const char* transportName(SipTransport transport);
  void configureCodecs(const std::vector<std::string>& names);
  // Hands an entry's wait to a newer operation's: the older waiter resumes with
  // `superseded`. The wait is kept until its waiter has resumed.
  void supersedeWait(AccountEntry& entry, const std::string& reason);
  void forgetSupersededWait(const RegistrationWait* wait);

  // ---- Call events and control (linphone_sip_engine_calls.cpp) ----

  // Incoming calls only: the ring file and the ringer device of their line.
  void onCallCreated(LinphoneCall* call);
  void onCallStateChanged(LinphoneCall* call, int state, const char* message);
  // The entry of a native call, created (one library reference taken) and its
  // first snapshot published on first sight.
  CallEntry& entryFor(LinphoneCall* call);
  CallEntry* findCall(const LinphoneCall* call);
  // The line of a call, possibly "" (see call_line.h for the order).
  std::string callAccountId(LinphoneCall* call);
  // The account id the library itself tied the call to, if it is one of ours.
  std::optional<std::string> libraryMatch(LinphoneCall* call);
  // Stores and publishes a new snapshot when its state, muted, connectedAt or
  // endReason differ from the stored one.
  void update(CallEntry& entry, const SipCall& next);
  void emit(const SipCall& call);
  CallState endState(const CallEntry& entry) const;
  std::string endReason(const CallEntry& entry) const;
  // The library's end-of-call tones on, or off (pointed at the silent file).
  void setEndTones(bool enabled);
  // Stops the local ring or ringback of a call that was never connected.
  void stopRinging(const CallEntry& entry);
  // Drops an entry at the library's Released (and the silent-call count with it).
  void releaseCall(LinphoneCall* call);

  // Shared with the media file.
  // The first live call with that id; else SipException "No existe la llamada <id>".
  CallEntry& require(const std::string& callId);
  // A non-zero library result raises SipException(message).
  static void check(int result, const char* message);
  // The line's input and output devices, on new call parameters or a live call.
  void applyRoute(const std::string& accountId, LinphoneCallParams* params);
  void applyRoute(const std::string& accountId, LinphoneCall* call);

  // ---- Media helpers (linphone_sip_engine_media.cpp), shared with the calls file ----

  // One device of the library's list, valid only while withDevices runs.
  struct DeviceRef {
    LinphoneAudioDevice* device = nullptr;
    AudioDevice info;
  };
  // Calls fn with the library's current devices (those with an id), in its
  // order; the list is released afterwards, also when fn throws.
  void withDevices(const std::function<void(const std::vector<DeviceRef>&)>& fn);
  // The device of the list with that id that can record (forRecording) or
  // play; null when there is no id or no such device.
  static const DeviceRef* deviceFor(const std::vector<DeviceRef>& devices,
                                    const std::optional<std::string>& id, bool forRecording);
  // Calls apply with the line's chosen input and output devices (each null
  // when not chosen or not present) while the device list is held; not at all
  // when the line has no route.
  void withRouteDevices(
      const std::string& accountId,
      const std::function<void(LinphoneAudioDevice* input, LinphoneAudioDevice* output)>& apply);
  // "builtin:<stock name>" beside the default ring, or an existing file path;
  // nothing otherwise.
  std::optional<std::string> ringtoneFileFor(const std::string& ringtone) const;
  // Completes after ms. The timer belongs to the engine: an engine destroyed
  // meanwhile destroys the waiter without resuming it.
  platform::Task<void> mediaPause(int ms);
  // Completes when a playback is over: stopped, at its end, no longer wanted,
  // or past its deadline (its length + 3 s; 10 min when the length is unknown).
  // Without tellsLength the player is not asked for its length or position
  // (a call's player cannot tell them), so the length counts as unknown.
  platform::Task<void> untilPlayed(LinphonePlayer* player, std::function<bool()> stillWanted,
                                   bool tellsLength);

  // ---- State ----

  const std::string dataDirectory_;
  const std::string logDirectory_;
  const Options options_;

  platform::Broadcast<AccountRegistration> registrationEvents_;
  platform::Broadcast<SipCall> callEvents_;

  // Both tables keep insertion order.
  std::vector<std::unique_ptr<CallEntry>> calls_;
  std::vector<std::unique_ptr<AccountEntry>> accounts_;
  OrderedMap<RegistrationState> registrations_;
  // Waits taken over by a newer operation, kept until their waiter resumed.
  std::vector<std::shared_ptr<RegistrationWait>> supersededWaits_;
  std::set<SipTransport> enabledTransports_;

  std::unique_ptr<LinphoneBindings> lp_;  // from the first successful core creation on
  LinphoneFactory* factory_ = nullptr;
  LinphoneCore* core_ = nullptr;
  LinphoneCoreCbs* coreCbs_ = nullptr;
  platform::Timer iterationTimer_;
  // Looks at the core's UDP socket before every iteration (datagram_guard.h).
  DatagramGuard datagramGuard_;

  int callCounter_ = 0;      // calls file: the per-run part of the call ids
  int silentCallCount_ = 0;  // calls file: silently hung-up calls not yet released
  // Calls file: ringbacks to stop right after the callback that restarted them.
  std::vector<LinphoneCall*> ringbacksToStop_;
  platform::Timer ringbackTimer_;
  bool disposed_ = false;

  LinphoneRecorder* micRecorder_ = nullptr;  // media file
  LinphonePlayer* localPlayer_ = nullptr;    // media file
  std::vector<platform::Timer> mediaWaits_;  // media file: the pauses of the playback loops

  OrderedMap<AudioRoute> audioRoutes_;
  OrderedMap<std::string> contactRingtones_;  // ringtoneKey -> ringtone value
  CallAudioSettings callAudioSettings_{120, true};

  // Read from the library right after the core started.
  std::optional<std::string> defaultRingerDeviceId_;
  std::optional<std::string> defaultRingFile_;
};

}  // namespace tavrin
