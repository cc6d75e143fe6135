#include "platform/async/manual_clock.h"

#include "platform/async/main_context.h"
#include "platform/core/debug.h"

namespace platform {

ManualClock::ManualClock(TimePoint start) : now_(start), previous_(setTimerBackend(this)) {}

ManualClock::~ManualClock() {
  setTimerBackend(previous_);
  // A dropped callback may take a completer with it, whose waiters resume (with
  // Cancelled) and may cancel timers of their own: the map stays consistent.
  auto timers = std::move(timers_);
  timers_.clear();
  while (!timers.empty()) auto dropped = timers.extract(timers.begin());
}

std::uint64_t ManualClock::schedule(int ms, bool periodic, std::function<void()> fn) {
  if (ms < 0) ms = 0;
  const auto id = nextId_++;
  timers_.emplace(id, Entry{now_ + std::chrono::milliseconds(ms), ms, periodic, std::move(fn)});
  return id;
}

void ManualClock::cancel(std::uint64_t id) {
  // Destroyed outside the map, for the same reason as in the destructor.
  auto dropped = timers_.extract(id);
}

void ManualClock::advance(int ms) {
  const TimePoint target = now_ + std::chrono::milliseconds(ms);
  drainMicrotasks();
  for (;;) {
    // The earliest due timer; ties fire in the order they were scheduled.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= target &&
          (next == timers_.end() || it->second.due < next->second.due)) {
        next = it;
      }
    }
    if (next == timers_.end()) break;
    now_ = next->second.due;
    std::function<void()> fn = next->second.fn;
    if (next->second.periodic) {
      // A zero period would spin forever inside one advance.
      next->second.due =
          now_ + std::chrono::milliseconds(next->second.periodMs > 0 ? next->second.periodMs : 1);
    } else {
      timers_.erase(next);
    }
    try {
      fn();
    } catch (...) {
      reportUnhandledError(std::current_exception());
    }
    drainMicrotasks();
  }
  now_ = target;
}

}  // namespace platform
