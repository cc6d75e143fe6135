#include "src/features/diagnostics/data/startup_warnings_notifier.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "src/features/diagnostics/data/diagnostic_log.h"

namespace tavrin {

StartupWarningsNotifier::StartupWarningsNotifier()
    : platform::state::Notifier<std::vector<StartupWarning>>({}) {}

bool StartupWarningsNotifier::reported(const std::string& file) const {
  return std::any_of(state().begin(), state().end(),
                     [&](const StartupWarning& w) { return w.file == file; });
}

void StartupWarningsNotifier::reportUnreadableFile(std::string file, std::string message,
                                                   const std::string& detail) {
  if (reported(file)) return;
  logDiagnostic("Error", detail.empty() ? message : message + " (" + detail + ")");
  std::fprintf(stderr, "Aviso: %s\n", message.c_str());
  std::fflush(stderr);
  std::vector<StartupWarning> next = state();
  next.push_back({std::move(file), std::move(message)});
  setState(std::move(next));
}

}  // namespace tavrin
