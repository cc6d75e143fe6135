// The application library's entry: the program's view opens libtavrin_app.so
// and calls tavrin_app_entry on the UI thread.
#include "src/features/diagnostics/data/diagnostic_log.h"

extern "C" __attribute__((visibility("default"))) int tavrin_app_entry(int argc, const char* const* argv) {
  (void)argc;
  (void)argv;
  tavrin::logDiagnostic("App", "Inicio (linux)");
  return 0;
}
