#pragma once
// The one GLib main loop on the UI thread runs every continuation, timer and
// microtask. These helpers post work to it.
#include <functional>

namespace platform {

// Runs fn after the current piece of work and before the next event: a queue
// drained by a high-priority idle source on the default main context. Work
// scheduled while the queue drains runs in the same drain, in order.
void scheduleMicrotask(std::function<void()> fn);

// Runs every queued microtask now (tests and loop drivers call this).
void drainMicrotasks();

// Posts fn to the main context from any thread (the SQL worker uses this).
void postToMain(std::function<void()> fn);

// Runs one iteration of the default main context, blocking when asked.
bool iterateMainContext(bool mayBlock);

}  // namespace platform
