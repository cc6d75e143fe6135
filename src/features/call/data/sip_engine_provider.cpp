#include "src/features/call/data/sip_engine_provider.h"

#include <utility>

#include "src/app_paths.h"
#include "tavrin_linphone/src/linphone_engine_factory.h"

namespace tavrin {

namespace {

// Keeps the engine alive until its dispose has finished: the container drops
// its own reference right after the dispose hooks ran, while un-registering
// can take seconds.
platform::Task<void> disposeKeepingAlive(std::shared_ptr<SipEngine> engine) {
  co_await engine->dispose();
}

}  // namespace

std::shared_ptr<SipEngine> createPlatformSipEngine() {
  return createLinphoneSipEngine(appDataDir() + "/linphone", sessionLogDir());
}

std::shared_ptr<SipEngine> ownSipEngine(platform::state::Ref& ref,
                                        std::shared_ptr<SipEngine> engine) {
  ref.onDispose([engine] { platform::detach(disposeKeepingAlive(engine)); });
  return engine;
}

}  // namespace tavrin
