#include "tests/support/run_loop.h"

#include <glib.h>

#include "platform/async/main_context.h"

namespace testing_support {

bool runUntil(const std::function<bool()>& pred, int timeoutMs) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeoutMs) * 1000;
  platform::drainMicrotasks();
  while (!pred()) {
    if (g_get_monotonic_time() >= deadline) return pred();
    // Wake at least every 10 ms so the deadline is honoured with an idle loop.
    guint wake = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    if (GSource* s = g_main_context_find_source_by_id(nullptr, wake)) g_source_destroy(s);
    platform::drainMicrotasks();
  }
  return true;
}

void runFor(int ms) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
  runUntil([&] { return g_get_monotonic_time() >= deadline; }, ms + 1000);
}

}  // namespace testing_support
