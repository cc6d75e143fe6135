#pragma once
// SipController: the one way screens, the navigation shell and the accounts
// controller command the SIP engine, and the holder of SipState.
//
// Besides forwarding commands it keeps the desk's policies:
// - taking a call (answer, resume, takeOver, call) first holds the operator's
//   other connected calls, one after the other; a failed hold stops the
//   operation there. A call that becomes connected holds the others too;
// - calls handled by automation (automatedCallsProvider) are never held
//   automatically and never cause a hold;
// - the two ends of a call between two of the operator's own lines on one
//   domain are linked and spared from holding each other (placing a new call
//   holds them both);
// - a line's mute defaults apply to the calls the operator places or answers,
//   unless the operator touched that control while the call was ringing.
//
// Every operation returns a Result and never throws: a SipException becomes a
// NetworkFailure (its SIP status as code), anything else an UnknownFailure, and
// the error is written to the diagnostic log under "Error". Call control is
// logged under "SIP".
//
// Everything runs on the UI thread. Operations interleave at their awaits and
// events arrive in between; each step works on the state current at that step.
// An operation keeps the controller alive until it has finished.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/call/data/call_update_dispatcher.h"
#include "src/features/call/presentation/sip_state.h"
#include "src/features/lines/domain/call_mute_defaults.h"
#include "tavrin_sip/src/sip_engine.h"
#include "velkira/src/core/result.h"

namespace tavrin {

// What "call" answers while the line already has a call being placed.
inline constexpr const char* kLineAlreadyDialling =
    "Esta línea ya está llamando: esperá a que atiendan, cortala o usá otra línea";

class SipController : public platform::state::Notifier<SipState> {
 public:
  using IsAutomated = std::function<bool(const std::string& callId)>;
  using MuteDefaultsOf = std::function<CallMuteDefaults(const std::string& lineId)>;

  // Takes the engine's registrations as the first state, then subscribes to
  // registrationChanges and afterwards to the call updates at call control's
  // stage of updates (the program's one dispatcher; without one, a dispatcher
  // of its own over the engine). Calls the engine held before are not picked
  // up. Create it with std::make_shared.
  SipController(std::shared_ptr<SipEngine> engine, IsAutomated isAutomated,
                MuteDefaultsOf muteDefaultsOf,
                std::shared_ptr<CallUpdateDispatcher> updates = nullptr);
  ~SipController() override;

  // ---- Lines ----

  // Remembers the account (for line names and linked calls), logs
  // "Registrando …" and registers the line.
  platform::Task<Result<void>> connect(SipAccount account, std::string password);
  // Unregisters the line; the account stays remembered.
  platform::Task<Result<void>> disconnect(std::string lineId);

  // ---- Calls ----

  // Refuses a line that is already placing a call (kLineAlreadyDialling), holds
  // every connected call that is not automated, places the call and applies the
  // line's outgoing mute defaults to it.
  platform::Task<Result<SipCall>> call(std::string number, std::string lineId);
  // Holds the other connected calls, applies the line's incoming mute defaults
  // (those the operator did not touch while it rang), then answers.
  platform::Task<Result<void>> answer(std::string callId);
  // Declines a ringing call, ends any other.
  platform::Task<Result<void>> hangup(std::string callId);
  // A held call is resumed (see resume); any other call is held.
  platform::Task<Result<void>> toggleHold(SipCall call);
  // Holds the other connected calls, then resumes this one.
  platform::Task<Result<void>> resume(std::string callId);
  // Mutes the microphone when the snapshot is not muted, else unmutes it.
  platform::Task<Result<void>> toggleMute(SipCall call);
  // Flips the call's playback mute (isSpeakerMuted).
  platform::Task<Result<void>> toggleSpeaker(std::string callId);
  // Sends the digits as tones. While the engine is still sending an earlier
  // sequence they are offered again every kDtmfRetryMs, kDtmfTries times at
  // most; any other refusal comes back at once.
  platform::Task<Result<void>> sendDtmf(std::string callId, std::string digits);
  static constexpr int kDtmfTries = 30;
  static constexpr int kDtmfRetryMs = 100;
  platform::Task<Result<void>> blindTransfer(std::string callId, std::string target);
  // For a silently answered call the operator takes back: holds the other
  // connected calls, then unmutes the microphone and the playback.
  platform::Task<Result<void>> takeOver(std::string callId);

  // dispose() (from Notifier) cancels both subscriptions: no event arrives after it.

 protected:
  void onDispose() override;

 private:
  enum class Control { mic, speaker };

  std::shared_ptr<SipController> self();
  static Failure mapError(std::exception_ptr error);
  template <typename T, typename Body>
  platform::Task<Result<T>> guarded(Body body);

  platform::Task<SipCall> placeCall(std::string number, std::string lineId);
  platform::Task<void> answerCall(std::string callId);
  platform::Task<void> sendDtmfWhenFree(std::string callId, std::string digits);
  platform::Task<void> resumeCall(std::string callId);
  platform::Task<void> takeOverCall(std::string callId);
  platform::Task<void> toggleSpeakerOf(std::string callId);
  platform::Task<void> holdActive(std::optional<std::string> except);
  platform::Task<void> setSpeakerMuted(std::string callId, bool muted);

  void touch(const std::string& callId, Control control);
  bool touched(const std::string& callId, Control control) const;
  bool linked(const SipCall& a, const SipCall& b) const;
  std::string lineName(const std::string& lineId) const;
  void releaseDialingMark(const std::string& lineId, bool afterDelivery);

  void onRegistration(const AccountRegistration& event);
  void onCall(const SipCall& call);

  std::shared_ptr<SipEngine> engine_;
  IsAutomated isAutomated_;
  MuteDefaultsOf muteDefaultsOf_;
  OrderedMap<SipAccount> lineAccounts_;
  std::set<std::pair<std::string, Control>> touchedControls_;
  // Lines whose call is being placed right now. The engine's first snapshot of
  // a new call reaches the state only after the placing call has returned, so
  // without this a second quick press on the same line would pass the check.
  std::set<std::string> dialingLines_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  std::shared_ptr<CallUpdateDispatcher> updates_;
  platform::Subscription regSub_;
  platform::Subscription callSub_;
};

// The call ids that automation (line modes, answering machine) has taken over.
// Those services replace the whole set; the controller only reads it.
inline const platform::state::StateProvider<CallIdSet> automatedCallsProvider =
    platform::state::makeStateProvider<CallIdSet>("automatedCallsProvider", CallIdSet{});

// The calls the line-mode service answered silently; shown apart by the calls panel.
inline const platform::state::StateProvider<CallIdSet> silentCallsProvider =
    platform::state::makeStateProvider<CallIdSet>("silentCallsProvider", CallIdSet{});

// Builds the controller on sipEngineProvider, reading automatedCallsProvider and
// the mute defaults at each decision.
std::shared_ptr<SipController> createSipController(platform::state::Ref& ref);

inline const platform::state::NotifierProvider<SipController> sipControllerProvider{
    "sipControllerProvider", [](platform::state::Ref& ref) { return createSipController(ref); }};

}  // namespace tavrin
