#pragma once
// LineModesService: applies each line's mode to its incoming calls without the
// operator. It declines the calls of a do-not-disturb line, answers those of an
// auto-answer line, answers and at once hangs up those of an auto-hang-up line,
// and answers those of a silent-answer line with microphone and speaker muted,
// for the operator to take later (takeSilent). Normal lines and the answering
// machine are not its business.
//
// It listens to the engine's callUpdates itself and commands the engine
// directly, never through SipController. Every call it answers goes into
// automatedCallsProvider (the controller never holds it nor holds others for
// it), a silently answered one into silentCallsProvider too; both leave when the
// call ends. Declined and auto-hung-up calls are marked in the call history.
//
// Each incoming call is judged once, at its first ringing update: a mode changed
// later does not touch a call that already rings. With one-call-at-a-time on,
// a line is busy while another call is in progress (any state but ringing): its
// call is left to ring for the operator, except on do-not-disturb lines, which
// decline regardless.
//
// The engine steps of one call run as one task that nothing waits for. A
// SipException there only writes the debug line "[Tavrin Líneas] <message>"; the
// marks already made stay until the call ends. Any other error reaches the
// unhandled-error log and the program goes on.
#include <memory>
#include <set>
#include <string>

#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/history/domain/call_log_entry.h"
#include "tavrin_sip/src/sip_engine.h"
#include "velkira/src/core/result.h"

namespace tavrin {

class LineModesService {
 public:
  // Reads the engine, starts the loads of the stored modes, the answering
  // machine, the greetings and the one-at-a-time switch, then subscribes.
  explicit LineModesService(platform::state::Container& container);
  ~LineModesService();
  LineModesService(const LineModesService&) = delete;
  LineModesService& operator=(const LineModesService&) = delete;

  // The operator takes a silently answered call: it leaves both sets, then the
  // call controller holds the other calls and unmutes it.
  platform::Task<Result<void>> takeSilent(std::string callId);

  // Stops handling updates; no set or history mark changes afterwards.
  void dispose();

 private:
  void onCall(const SipCall& call);
  bool busy(const SipCall& call);
  void setAutomated(const std::string& callId, bool on);
  void setSilent(const std::string& callId, bool on);
  void mark(const std::string& callId, AutoHandled how);

  platform::state::Container& container_;
  std::shared_ptr<SipEngine> engine_;
  std::set<std::string> handledCalls_;
  std::set<std::string> hangupOnConnect_;
  bool disposed_ = false;
  platform::Subscription sub_;
};

inline const platform::state::Provider<std::shared_ptr<LineModesService>> lineModesServiceProvider{
    "lineModesServiceProvider", [](platform::state::Ref& ref) {
      auto service = std::make_shared<LineModesService>(ref.container());
      ref.onDispose([service] { service->dispose(); });
      return service;
    }};

}  // namespace tavrin
