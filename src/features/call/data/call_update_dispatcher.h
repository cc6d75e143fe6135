#pragma once
// The one listener of the engine's call updates, and the one place that says in
// which order the services hear each update. Order matters: the answering
// machine and the line modes mark the calls they take as automated, and those
// marks must be set before call control applies its hold rules to the same
// update; the history hears every update first, so it records each call
// whatever the services after it do. Each service subscribes at its own stage, so
// the order no longer depends on which service the shell happens to start first.
//
// Within one update, stages are told in the order of CallUpdateStage and, within
// a stage, listeners in subscription order. A listener cancelled mid-round is not
// told again; one listener's exception goes to the unhandled-error report and
// never keeps the others from hearing the update.
#include <array>
#include <memory>

#include "platform/async/listener_list.h"
#include "platform/async/subscription.h"
#include "platform/state/container.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {

enum class CallUpdateStage {
  history,           // the call history records calls that end
  answeringMachine,  // answers ringing calls on its lines after their delay
  audioRouting,      // routes each call's audio to the line's devices
  lineModes,         // declines, answers or answers silently by the line's mode
  callControl,       // call control's state and its hold rules, last
};

class CallUpdateDispatcher {
 public:
  using Listener = platform::ListenerList<void(const SipCall&)>;

  explicit CallUpdateDispatcher(const std::shared_ptr<SipEngine>& engine);

  [[nodiscard]] platform::Subscription listen(CallUpdateStage stage, Listener::Fn onCall);

 private:
  void dispatch(const SipCall& call);

  static constexpr std::size_t kStages = static_cast<std::size_t>(CallUpdateStage::callControl) + 1;
  std::array<Listener, kStages> stages_;
  platform::Subscription updates_;
};

inline const platform::state::Provider<std::shared_ptr<CallUpdateDispatcher>>
    callUpdateDispatcherProvider{
        "callUpdateDispatcherProvider", [](platform::state::Ref& ref) {
          return std::make_shared<CallUpdateDispatcher>(ref.read(sipEngineProvider));
        }};

}  // namespace tavrin
