#pragma once
// Debug output and unhandled errors, routed wherever the program wants them.
//
// The application's entry sends debug lines into the diagnostic log under "App"
// and unhandled errors under "Error". That log is shown on screen and copied
// into the diagnostic report operators hand out, so:
//
//   NEVER debug-print a password, a SIP authentication secret, a vault's text
//   or anything read from the keyring. Name the key or the account id instead.
//
// Until a sink is installed, both go to standard error.
#include <exception>
#include <functional>
#include <string>

namespace platform {

using TextSink = std::function<void(const std::string&)>;

// Writes one debug line (the caller puts its area tag first, e.g. "[Tavrin Audio] ").
void debugPrint(const std::string& line);

// Reports an error that no caller will ever see: an exception escaping a detached
// task, a microtask, a timer or a stream listener.
void reportUnhandledError(const std::string& text);
void reportUnhandledError(std::exception_ptr error);

// The text form of a caught exception: what() for std::exception, the text itself for a
// thrown string, or a fixed description for anything else.
std::string describeException(std::exception_ptr error);

// Replace the sinks; an empty function restores standard error. Returns the previous one.
TextSink setDebugSink(TextSink sink);
TextSink setUnhandledErrorSink(TextSink sink);

}  // namespace platform
