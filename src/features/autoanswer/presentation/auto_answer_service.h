#pragma once
// AutoAnswerService: the answering machine at run time.
//
// When a call rings on a line whose machine is on, whose stored mode is normal
// and whose greeting (its own, else the general one) has its file, the service
// waits the line's delay. If the call still rings then (and, with
// one-call-at-a-time on, the operator is in no other call), it answers it,
// mutes the operator's side both ways, plays the greeting into the call and
// then hangs up, leaves the call open for the operator, or records the
// caller's message, still muted both ways: the operator neither hears the
// message nor is heard. The configuration and greeting in force when the delay
// started are the ones used, whatever changes meanwhile.
//
// While it works on a call the call is in automatedCallsProvider (call control
// neither holds it nor holds others for it) and autoAnswerStatusProvider holds
// what it is doing. When a call it answered ends, its history entry is marked
// as handled by the machine and a recorded message is stored as a
// VoiceMessage.
//
// The sequence can fail (the engine refuses the answer, the greeting cannot be
// played, the call does not connect within 10 s): the service then writes the
// debug line "[Tavrin Contestador] <call id>: <message>" (none for the
// time-out), drops the status and gives the call back to the operator
// untouched: no longer automated nor handled, and, when it was already
// answered, held if the operator is in another call and unmuted, so it can be
// taken like any other call.
//
// Every timer (the delay, the connect wait, the recording limit) belongs to the
// service: the end of the call or the service's disposal cancels it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/autoanswer/domain/auto_answer.h"
#include "tavrin_sip/src/ordered_map.h"
#include "tavrin_sip/src/sip_engine.h"
#include "velkira/src/data/velkira_date_time.h"

namespace tavrin {

inline constexpr const char* kStatusPlaying = "Contestador: reproduciendo el mensaje";
inline constexpr const char* kStatusRecording = "Contestador: grabando el mensaje";
inline constexpr const char* kStatusKeptOpen = "Contestador: mensaje reproducido, la llamada sigue";

// How long an answered call may take to connect before the machine gives up.
inline constexpr int kConnectWaitMs = 10'000;

// Call id -> what the machine is doing with the call; only the service writes it.
inline const platform::state::StateProvider<OrderedMap<std::string>> autoAnswerStatusProvider =
    platform::state::makeStateProvider<OrderedMap<std::string>>("autoAnswerStatusProvider", {});

// Whether a greeting's file is there; tests replace it.
inline const platform::state::Provider<std::function<bool(const std::string&)>>
    audioFileExistsProvider{"audioFileExistsProvider", [](platform::state::Ref&) {
                              return std::function<bool(const std::string&)>(
                                  [](const std::string& path) { return audioFileExists(path); });
                            }};

class AutoAnswerService {
 public:
  // Starts the loads of the configurations, greetings, line modes and the
  // one-at-a-time switch, then listens to the call updates.
  explicit AutoAnswerService(platform::state::Container& container);
  ~AutoAnswerService();
  AutoAnswerService(const AutoAnswerService&) = delete;
  AutoAnswerService& operator=(const AutoAnswerService&) = delete;

  // Stops listening and cancels every timer; status, automated-set and history
  // changes stop. A sequence under way goes on with the engine up to its next step.
  void dispose();

 private:
  struct ConnectWait {
    platform::Completer<std::optional<SipCall>> done;
    platform::Timer timeout;
  };

  void onCall(const SipCall& call);
  void startDelay(const SipCall& call);
  platform::Task<void> answer(std::string callId, AutoAnswerConfig config,
                              std::string greetingPath);
  platform::Task<void> finish(SipCall call);
  // The first update of the call in connected, ended or failed; none after the wait.
  platform::Task<std::optional<SipCall>> waitForConnect(const std::string& callId);
  void endConnectWaits();
  void startRecordLimit(const std::string& callId, int seconds);
  // Hands the call to the operator: no longer handled nor automated; when it
  // was answered, held beside another call of the operator's, then unmuted.
  platform::Task<void> release(std::string callId, bool answered);

  std::optional<SipCall> activeCall(const std::string& callId) const;
  bool otherCallInProgress(const std::string& callId) const;
  bool otherOperatorCallConnected(const std::string& callId);
  void setStatus(const std::string& callId, std::optional<std::string> text);
  void setAutomated(const std::string& callId, bool on);

  platform::state::Container& container_;
  std::shared_ptr<SipEngine> engine_;
  platform::Subscription sub_;
  std::map<std::string, platform::Timer> delays_;
  std::set<std::string> handled_;
  std::map<std::string, VelkiraDateTime> recordingStarts_;
  std::map<std::string, platform::Timer> recordLimits_;
  std::map<std::string, ConnectWait> connectWaits_;
  bool disposed_ = false;
  // Sequences that outlive the service see this expire.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

inline const platform::state::Provider<std::shared_ptr<AutoAnswerService>>
    autoAnswerServiceProvider{"autoAnswerServiceProvider", [](platform::state::Ref& ref) {
                                auto service = std::make_shared<AutoAnswerService>(ref.container());
                                ref.onDispose([service] { service->dispose(); });
                                return service;
                              }};

}  // namespace tavrin
