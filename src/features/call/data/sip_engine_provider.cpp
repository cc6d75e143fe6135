#include "src/features/call/data/sip_engine_provider.h"

#include <filesystem>
#include <system_error>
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

void prepareEngineFolders(const std::string& dataDirectory, const std::string& logDirectory) {
  for (const std::string& dir : {dataDirectory, logDirectory}) {
    if (!makeOwnerOnlyDirectory(dir)) continue;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      std::error_code typeError;
      if (entry.is_regular_file(typeError)) restrictFileToOwner(entry.path().string());
    }
  }
  makeOwnerOnlyFile(logDirectory + "/" + kEngineLogFileName);
}

std::shared_ptr<SipEngine> createPlatformSipEngine() {
  const std::string dataDirectory = appDataDir() + "/linphone";
  const std::string logDirectory = sessionLogDir();
  prepareEngineFolders(dataDirectory, logDirectory);
  return createLinphoneSipEngine(dataDirectory, logDirectory);
}

std::shared_ptr<SipEngine> ownSipEngine(platform::state::Ref& ref,
                                        std::shared_ptr<SipEngine> engine) {
  ref.onDispose([engine] { platform::detach(disposeKeepingAlive(engine)); });
  return engine;
}

}  // namespace tavrin
