/*
 * Collects GLib log messages and exceptions from gtkmm signal handlers into ToolkitErrorDetails
 * and passes them to one replaceable handler. Both sources meet in reportToolkitError(), which
 * moves the report to the UI thread when needed. installToolkitErrorCapture() records that thread
 * and connects the sources.
 */
#include "platform/core/toolkit_errors.h"

#include <glib.h>
#include <glibmm/error.h>
#include <glibmm/exceptionhandler.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

#include "platform/async/main_context.h"

namespace platform {
namespace {

ToolkitErrorHandler& handler() {
  static ToolkitErrorHandler h = presentToolkitError;
  return h;
}

// Holds the default id, which matches no running thread, until capture is installed; reports are
// then handled on the calling thread.
std::thread::id& uiThread() {
  static std::thread::id id;
  return id;
}

// Set while this thread is reporting. A handler that causes another GTK warning would otherwise
// re-enter writer() without end; the nested message goes to GLib's default writer.
thread_local bool inWriter = false;

const char* levelName(GLogLevelFlags level) {
  if (level & G_LOG_LEVEL_ERROR) return "ERROR";
  if (level & G_LOG_LEVEL_CRITICAL) return "CRITICAL";
  return "WARNING";
}

GLogWriterOutput writer(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
  const bool isError =
      (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0;
  if (!isError || inWriter) return g_log_writer_default(level, fields, n, nullptr);
  inWriter = true;
  ToolkitErrorDetails details;
  details.context = levelName(level);
  for (gsize i = 0; i < n; ++i) {
    const GLogField& f = fields[i];
    if (!f.value) continue;
    // A negative length marks a NUL-terminated string; otherwise it is the exact byte count and no
    // terminator may be assumed.
    const std::string text = f.length < 0
                                 ? std::string(static_cast<const char*>(f.value))
                                 : std::string(static_cast<const char*>(f.value), f.length);
    if (g_strcmp0(f.key, "MESSAGE") == 0) details.exception = text;
    if (g_strcmp0(f.key, "GLIB_DOMAIN") == 0) details.library = text;
  }
  if (details.library.empty()) details.library = "GLib";
  reportToolkitError(details);
  inWriter = false;
  return G_LOG_WRITER_HANDLED;
}

void onSignalHandlerException() {
  ToolkitErrorDetails details{"", "gtkmm", "en un manejador de señal"};
  try {
    // Rethrows the exception being handled, so this function works only when called from inside a
    // catch block, as glibmm does.
    throw;
  } catch (const Glib::Error& e) {
    details.exception = e.what();
  } catch (const std::exception& e) {
    details.exception = e.what();
  } catch (...) {
    details.exception = "Excepción desconocida";
  }
  reportToolkitError(details);
}

}  // namespace

ToolkitErrorHandler setToolkitErrorHandler(ToolkitErrorHandler h) {
  auto previous = std::move(handler());
  handler() = h ? std::move(h) : ToolkitErrorHandler(presentToolkitError);
  return previous;
}

void presentToolkitError(const ToolkitErrorDetails& d) {
  std::fprintf(stderr, "%s-%s **: %s\n", d.library.c_str(), d.context.c_str(), d.exception.c_str());
}

void reportToolkitError(const ToolkitErrorDetails& details) {
  if (uiThread() != std::thread::id() && std::this_thread::get_id() != uiThread()) {
    // The details are captured by value because the caller's object may be gone when the main loop
    // runs this.
    postToMain([details] { reportToolkitError(details); });
    return;
  }
  auto current = handler();  // a copy: the handler may replace itself
  try {
    current(details);
  } catch (...) {
    // A throwing handler must not unwind through GLib's C frames, so the error falls back to
    // standard error.
    presentToolkitError(details);
  }
}

void installToolkitErrorCapture() {
  static std::atomic<bool> installed{false};
  // GLib allows its log writer to be set only once per process.
  if (installed.exchange(true)) return;
  // Recorded before the writer is installed, so the first captured message can already be sent to
  // the right thread.
  uiThread() = std::this_thread::get_id();
  g_log_set_writer_func(writer, nullptr, nullptr);
  Glib::add_exception_handler(sigc::ptr_fun(&onSignalHandlerException));
}

}  // namespace platform
