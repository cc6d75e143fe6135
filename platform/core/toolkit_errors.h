#pragma once
// Errors that the UI toolkit reports while building, laying out or painting:
// GLib/GTK warnings and criticals (through GLib's log writer) and exceptions
// escaping a gtkmm signal handler. They go to one replaceable handler; the
// default presents them on standard error.
#include <functional>
#include <string>

namespace platform {

struct ToolkitErrorDetails {
  std::string exception;  // the error's text
  std::string library;    // "Gtk", "GLib-GObject", "gtkmm", ...
  std::string context;    // "WARNING", "CRITICAL", "en un manejador de señal", ...
};

using ToolkitErrorHandler = std::function<void(const ToolkitErrorDetails&)>;

// Replaces the handler and returns the previous one (at first the default,
// presentToolkitError). An empty handler restores the default.
ToolkitErrorHandler setToolkitErrorHandler(ToolkitErrorHandler handler);

// The default presentation: the report on standard error.
void presentToolkitError(const ToolkitErrorDetails& details);

// Hands an error to the current handler. From another thread it is passed to
// the main thread first.
void reportToolkitError(const ToolkitErrorDetails& details);

// Routes GLib's warnings and criticals and gtkmm's signal-handler exceptions
// into reportToolkitError. Once per process; later calls do nothing. Call it
// on the UI thread.
void installToolkitErrorCapture();

}  // namespace platform
