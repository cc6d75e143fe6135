#include "src/features/diagnostics/data/diagnostic_hooks.h"

#include <cstdio>
#include <exception>
#include <thread>

#include "platform/async/main_context.h"
#include "platform/core/debug.h"
#include "platform/core/toolkit_errors.h"
#include "src/features/diagnostics/data/diagnostic_log.h"

namespace tavrin {
namespace {

// The diagnostic log belongs to the UI thread; lines from elsewhere travel there.
void logOnUiThread(std::thread::id uiThread, const char* tag, const std::string& message) {
  if (std::this_thread::get_id() == uiThread) {
    logDiagnostic(tag, message);
  } else {
    platform::postToMain([tag, message] { logDiagnostic(tag, message); });
  }
}

std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void onTerminate() {
  std::string text = "std::terminate sin excepción";
  if (auto error = std::current_exception()) text = platform::describeException(error);
  try {
    logDiagnostic("Error", "Error fatal: " + text);
  } catch (...) {
  }
  if (previousTerminate) previousTerminate();
  std::abort();
}

}  // namespace

void routeOutputToDiagnosticLog() {
  const auto uiThread = std::this_thread::get_id();
  auto previousDebug = std::make_shared<platform::TextSink>();
  // Debug lines are the log's alone: the terminal or journal the program
  // writes to gets none of them (a sink installed before this one, a test's,
  // still gets each).
  *previousDebug = platform::setDebugSink([uiThread, previousDebug](const std::string& line) {
    logOnUiThread(uiThread, "App", line);
    if (*previousDebug) (*previousDebug)(line);
  });
  auto previousError = std::make_shared<platform::TextSink>();
  *previousError =
      platform::setUnhandledErrorSink([uiThread, previousError](const std::string& text) {
        // C++ exceptions carry no stack trace, so the entry is the error's text.
        logOnUiThread(uiThread, "Error", text);
        if (*previousError) {
          (*previousError)(text);
        } else {
          std::fprintf(stderr, "Error: %s\n", text.c_str());
        }
      });
}

void routeToolkitErrorsToDiagnosticLog() {
  auto previous = std::make_shared<platform::ToolkitErrorHandler>();
  *previous =
      platform::setToolkitErrorHandler([previous](const platform::ToolkitErrorDetails& details) {
        logDiagnostic("Error", details.exception);
        if (*previous) (*previous)(details);
      });
}

void routeTerminateToDiagnosticLog() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  previousTerminate = std::set_terminate(onTerminate);
}

}  // namespace tavrin
