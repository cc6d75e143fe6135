#include "src/features/shell/presentation/app_exit.h"

#include "platform/async/clock.h"
#include "platform/view/app_binding.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {
namespace {

// Completes `done` when the disposal ends, however it ends.
platform::Task<void> awaitDisposal(std::shared_ptr<SipEngine> engine,
                                   platform::Completer<void> done) {
  try {
    auto disposal = engine->dispose();
    co_await disposal;
  } catch (...) {
    // Ignored: the program is ending either way.
  }
  if (!done.isCompleted()) done.complete();
}

}  // namespace

platform::Task<void> prepareAppExit(std::shared_ptr<SipEngine> engine, int maxWaitMs) {
  if (!engine) co_return;
  platform::Completer<void> done;
  platform::detach(awaitDisposal(engine, done));
  auto timeout = platform::Timer::once(maxWaitMs, [done]() mutable {
    if (!done.isCompleted()) done.complete();
  });
  auto finished = done.task();
  co_await finished;
}

platform::Task<void> prepareAppExit(platform::state::Container& container, int maxWaitMs) {
  std::shared_ptr<SipEngine> engine;
  try {
    engine = container.read(sipEngineProvider);
  } catch (...) {
    // No engine could be made (the library is missing): nothing to un-register.
  }
  return prepareAppExit(std::move(engine), maxWaitMs);
}

namespace {

unsigned& currentExitListener() {
  static unsigned id = 0;
  return id;
}

}  // namespace

AppExitListener::AppExitListener() {
  static unsigned next = 0;
  id_ = ++next;
  currentExitListener() = id_;
}

AppExitListener::~AppExitListener() {
  if (currentExitListener() != id_) return;
  currentExitListener() = 0;
  platform::AppBinding::setExitRequestHandler({});
}

std::unique_ptr<AppExitListener> handleAppExitWith(platform::state::Container& container) {
  auto listener = std::make_unique<AppExitListener>();
  platform::AppBinding::setExitRequestHandler([&container] { return prepareAppExit(container); });
  return listener;
}

}  // namespace tavrin
