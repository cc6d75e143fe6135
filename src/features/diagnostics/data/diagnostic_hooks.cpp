#include "src/features/diagnostics/data/diagnostic_hooks.h"

#include <cstdio>

#include "platform/core/debug.h"
#include "src/features/diagnostics/data/diagnostic_log.h"

namespace tavrin {

void routeOutputToDiagnosticLog() {
  platform::setDebugSink([](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    logDiagnostic("App", line);
  });
  platform::setUnhandledErrorSink([](const std::string& text) {
    std::fprintf(stderr, "Error: %s\n", text.c_str());
    logDiagnostic("Error", text);
  });
}

}  // namespace tavrin
