/*
 * Queues microtasks for one high-priority idle source and posts other work as separate idle
 * sources on the default GLib context. The microtask queue has no lock and belongs to the main
 * thread; postToMain touches only GLib and its own heap copy.
 */
#include "platform/async/main_context.h"

#include <glib.h>

#include <deque>
#include <exception>

#include "platform/core/debug.h"

namespace platform {
namespace {

struct MicrotaskQueue {
  std::deque<std::function<void()>> items;
  guint source = 0;
};

MicrotaskQueue& queue() {
  static MicrotaskQueue q;
  return q;
}

gboolean onMicrotaskSource(gpointer) {
  // Cleared before draining so that a callback running a nested loop can schedule a microtask and
  // get a fresh source for it.
  queue().source = 0;
  drainMicrotasks();
  return G_SOURCE_REMOVE;
}

void runGuardedCallback(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace

void scheduleMicrotask(std::function<void()> fn) {
  auto& q = queue();
  q.items.push_back(std::move(fn));
  if (q.source == 0) {
    q.source = g_idle_add_full(G_PRIORITY_HIGH, onMicrotaskSource, nullptr, nullptr);
  }
}

void drainMicrotasks() {
  auto& q = queue();
  while (!q.items.empty()) {
    // Taken off the queue before it runs, since the callback may append items or drain again.
    auto fn = std::move(q.items.front());
    q.items.pop_front();
    runGuardedCallback(fn);
  }
}

void postToMain(std::function<void()> fn) {
  // GLib carries one pointer, so the function lives on the heap until the source's destroy
  // callback deletes it.
  auto* heap = new std::function<void()>(std::move(fn));
  // g_idle_add is safe from any thread and always queues, even on the main thread.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        runGuardedCallback(*static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool iterateMainContext(bool mayBlock) {
  return g_main_context_iteration(nullptr, mayBlock ? TRUE : FALSE);
}

}  // namespace platform
