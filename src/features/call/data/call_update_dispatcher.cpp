#include "src/features/call/data/call_update_dispatcher.h"

#include <utility>

#include "platform/core/debug.h"

namespace tavrin {

CallUpdateDispatcher::CallUpdateDispatcher(const std::shared_ptr<SipEngine>& engine)
    : updates_(engine->callUpdates().listen([this](const SipCall& call) { dispatch(call); })) {}

platform::Subscription CallUpdateDispatcher::listen(CallUpdateStage stage, Listener::Fn onCall) {
  return stages_[static_cast<std::size_t>(stage)].add(std::move(onCall));
}

void CallUpdateDispatcher::dispatch(const SipCall& call) {
  for (auto& stage : stages_) {
    stage.notify([](std::exception_ptr error) { platform::reportUnhandledError(error); }, call);
  }
}

}  // namespace tavrin
