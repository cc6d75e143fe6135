#pragma once
// The hooks the entry installs so that everything worth knowing about a run
// ends up in the diagnostic log. Each keeps what was there before and chains
// to it; debug lines alone no longer reach the console.
namespace tavrin {

// platform::debugPrint lines -> "App" and nowhere else (not standard error:
// a toast's text or a feature's notice is no terminal's business); unhandled
// errors (exceptions escaping detached tasks, microtasks, timers, stream
// listeners) -> "Error", and still standard error. From a thread other than
// the one that installed them, the entry is added on the main thread.
void routeOutputToDiagnosticLog();

// Errors the UI toolkit reports (GLib/GTK warnings and criticals, exceptions
// escaping a gtkmm signal handler) -> "Error" with the error's text, then the
// previous toolkit handler (by default the console report).
void routeToolkitErrorsToDiagnosticLog();

// std::terminate -> an "Error" entry naming the exception, then the previous
// terminate handler (which ends the process). Once per process.
void routeTerminateToDiagnosticLog();

}  // namespace tavrin
