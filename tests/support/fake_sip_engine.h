#pragma once
// FakeSipEngine: a SipEngine for controller, service and screen tests.
//
// - Every member that commands the engine is recorded, in call order, as a
//   Command ("setHold(fake-1, true)"). Queries (registrations, activeCalls,
//   micRecordingLevel) are not.
// - Cues: failNext makes the next call of a member throw (each queued error
//   serves one call), failAlways every call until clearFailures; pauseNext makes
//   the next call wait until the test completes the returned completer. A call
//   is recorded at once; a pause comes first, then the failure cue, then the
//   effect.
// - It behaves like the engine's contract in the small: registerAccount
//   publishes registering and registered, call creates an outgoing call in
//   state calling, answer connects a ringing call, setHold holds or resumes,
//   setMute publishes the new muted flag, hangup and blindTransfer end the call,
//   unregister ends the line's calls; each with the engine's Spanish error for
//   an unknown call, a call that is not ringing, a call never connected, etc.
// - Events go out through real platform::Broadcast streams, so they arrive
//   asynchronously (drain the microtasks or run the loop to see them).
// - The test side plays the network: incomingCall, update, endCall,
//   setRegistration and publish push whatever the test needs.
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/broadcast.h"
#include "platform/async/task.h"
#include "tavrin_sip/src/sip_engine.h"

namespace testing_support {

class FakeSipEngine : public tavrin::SipEngine {
 public:
  struct Command {
    std::string member;
    std::vector<std::string> args;
    // "member(arg1, arg2)".
    std::string text() const;
  };

  FakeSipEngine() = default;
  ~FakeSipEngine() override = default;

  // ---- What the test reads ----

  const std::vector<Command>& commands() const { return commands_; }
  // Every command's text, in order.
  std::vector<std::string> commandTexts() const;
  // The texts of one member's commands, in order.
  std::vector<std::string> commandsOf(const std::string& member) const;
  void clearCommands() { commands_.clear(); }
  // Called after each command is recorded, before it acts.
  std::function<void(const Command&)> onCommand;

  // ---- Cues ----

  void failNext(const std::string& member, std::exception_ptr error);
  void failNext(const std::string& member, const std::string& sipMessage);
  void failAlways(const std::string& member, std::exception_ptr error);
  void failAlways(const std::string& member, const std::string& sipMessage);
  void clearFailures();
  // The next call of member waits until the completer is completed (or fails
  // with the completer's error).
  platform::Completer<void> pauseNext(const std::string& member);

  // ---- Playing the network ----

  // Whether registerAccount publishes registering and then registered (true)
  // or leaves the registration to the test (false).
  bool autoRegister = true;

  // A new ringing call on the line, published.
  tavrin::SipCall incomingCall(const std::string& lineId, const std::string& remoteUri,
                               std::optional<std::string> displayName = std::nullopt);
  // The call with the changes applied, published; a call that ends is forgotten.
  tavrin::SipCall update(const std::string& callId, const tavrin::SipCall::Changes& changes);
  // The far end answered (connected, with a connect time).
  tavrin::SipCall connect(const std::string& callId);
  // The call ended (state ended, end time, the reason).
  tavrin::SipCall endCall(const std::string& callId, std::string reason = "Colgada");
  // Publishes a snapshot as it stands and tracks it (an ended or failed one is forgotten).
  void publish(const tavrin::SipCall& call);
  // Stores the line's state (unregistered removes it) and publishes the change.
  void setRegistration(const std::string& lineId, tavrin::RegistrationState state);
  // A live call's latest snapshot.
  std::optional<tavrin::SipCall> callById(const std::string& callId) const;
  // The accounts given to registerAccount and not unregistered since.
  const std::map<std::string, tavrin::SipAccount>& accounts() const { return accounts_; }
  bool speakerMuted(const std::string& callId) const { return speakerMuted_.count(callId) != 0; }
  bool disposed() const { return disposed_; }

  // ---- What the sound and settings members give back and keep ----

  std::vector<tavrin::AudioDevice> devices;
  std::vector<std::string> ringtones;
  std::map<std::string, std::string> ringtoneFiles;  // ringtone value -> file
  double micLevel = 0;
  std::chrono::milliseconds micRecordingLength{0};
  tavrin::OrderedMap<tavrin::AudioRoute> audioRoutes;
  tavrin::OrderedMap<std::string> contactRingtones;
  std::optional<tavrin::CallAudioSettings> callAudioSettings;
  // What status() reports: a running engine unless the test says otherwise.
  tavrin::SipEngineStatus engineStatus{tavrin::SipEngineStatus::State::running};

  // ---- SipEngine ----

  platform::Stream<tavrin::AccountRegistration> registrationChanges() const override {
    return registrationEvents_.stream();
  }
  platform::Stream<tavrin::SipCall> callUpdates() const override { return callEvents_.stream(); }
  tavrin::OrderedMap<tavrin::RegistrationState> registrations() const override {
    return registrations_;
  }
  std::vector<tavrin::SipCall> activeCalls() const override;

  platform::Task<void> registerAccount(tavrin::SipAccount account, std::string password) override;
  platform::Task<void> unregister(std::string accountId) override;
  platform::Task<tavrin::SipCall> call(std::string target, std::string accountId) override;
  platform::Task<void> answer(std::string callId, std::optional<std::string> recordTo) override;
  platform::Task<void> hangup(std::string callId, bool silent) override;
  platform::Task<void> setHold(std::string callId, bool hold) override;
  platform::Task<void> setMute(std::string callId, bool muted) override;
  platform::Task<void> setSpeakerMuted(std::string callId, bool muted) override;
  platform::Task<void> sendDtmf(std::string callId, std::string digits) override;
  platform::Task<void> blindTransfer(std::string callId, std::string target) override;
  platform::Task<void> startRecording(std::string callId) override;
  platform::Task<void> stopRecording(std::string callId) override;
  platform::Task<void> playToCall(std::string callId, std::string path) override;
  platform::Task<void> playLocal(std::string path, std::optional<std::string> outputId) override;
  platform::Task<void> stopLocalPlayback() override;
  platform::Task<void> startMicRecording(std::string path,
                                         std::optional<std::string> inputId) override;
  platform::Task<std::chrono::milliseconds> stopMicRecording() override;
  double micRecordingLevel() override { return micLevel; }
  platform::Task<std::vector<tavrin::AudioDevice>> audioDevices(bool reload) override;
  platform::Task<std::vector<std::string>> builtInRingtones() override;
  platform::Task<std::optional<std::string>> ringtoneFile(std::string ringtone) override;
  platform::Task<void> playKeyTone(std::string key) override;
  platform::Task<void> setAudioRoutes(tavrin::OrderedMap<tavrin::AudioRoute> routes) override;
  platform::Task<void> setContactRingtones(tavrin::OrderedMap<std::string> byKey) override;
  platform::Task<void> setCallAudioSettings(tavrin::CallAudioSettings settings) override;
  tavrin::SipEngineStatus status() const override { return engineStatus; }
  platform::Task<void> dispose() override;

 private:
  // Records the command and hands back the pause to await before acting.
  platform::Task<void> begin(std::string member, std::vector<std::string> args);
  void throwIfCued(const std::string& member);
  // The live call, or SipException "No existe la llamada <id>".
  tavrin::SipCall liveCall(const std::string& callId) const;
  std::string nextCallId();
  platform::TimePoint nextStart();

  std::vector<Command> commands_;
  std::map<std::string, std::deque<std::exception_ptr>> failNext_;
  std::map<std::string, std::exception_ptr> failAlways_;
  std::map<std::string, std::deque<platform::Completer<void>>> pauses_;

  platform::Broadcast<tavrin::AccountRegistration> registrationEvents_;
  platform::Broadcast<tavrin::SipCall> callEvents_;
  tavrin::OrderedMap<tavrin::RegistrationState> registrations_;
  std::map<std::string, tavrin::SipAccount> accounts_;
  std::vector<tavrin::SipCall> calls_;  // live calls, in the order they appeared
  std::set<std::string> speakerMuted_;
  int nextCall_ = 1;
  platform::TimePoint lastStart_{};
  bool disposed_ = false;
};

}  // namespace testing_support
