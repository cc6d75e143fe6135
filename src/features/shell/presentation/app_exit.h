#pragma once
// What the program does before it ends, whichever way it ends: the engine is
// disposed of (every line's un-REGISTER goes out at once) and waited for at
// most kAppExitWaitMs. A time-out or an error of the engine is ignored: the
// exit is never cancelled, and a PBX that does not answer cannot keep the
// program from ending.
#include <memory>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

class SipEngine;

inline constexpr int kAppExitWaitMs = 4000;

// Never fails.
platform::Task<void> prepareAppExit(std::shared_ptr<SipEngine> engine,
                                    int maxWaitMs = kAppExitWaitMs);
// The same with the container's engine (sipEngineProvider).
platform::Task<void> prepareAppExit(platform::state::Container& container,
                                    int maxWaitMs = kAppExitWaitMs);

// Holds the view's exit request handler for its owner; its end clears the
// handler, unless a later listener took it over meanwhile.
class AppExitListener {
 public:
  AppExitListener();
  ~AppExitListener();
  AppExitListener(const AppExitListener&) = delete;
  AppExitListener& operator=(const AppExitListener&) = delete;

 private:
  unsigned id_;
};

// Makes prepareAppExit of the container the view's exit request handler,
// for as long as the listener lives.
[[nodiscard]] std::unique_ptr<AppExitListener> handleAppExitWith(platform::state::Container& container);

}  // namespace tavrin
