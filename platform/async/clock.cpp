/*
 * Reads the time and runs timers through one current backend, which is a GLib main loop timeout
 * source unless setTimerBackend has installed another. A Timer and its scheduled callback meet in
 * a shared Slot: the Timer owns it, the callback holds it weakly, so a dropped or cancelled Timer
 * leaves a callback that does nothing. No locks guard the backend pointer or the slots.
 */
#include "platform/async/clock.h"

#include <glib.h>

#include "platform/core/debug.h"

namespace platform {
namespace {

class GlibTimerBackend final : public TimerBackend {
 public:
  TimePoint now() override { return std::chrono::system_clock::now(); }

  std::uint64_t schedule(int ms, bool periodic, std::function<void()> fn) override {
    struct Data {
      std::function<void()> fn;
      bool periodic;
    };
    auto* data = new Data{std::move(fn), periodic};
    // A negative delay becomes 0, so -5 fires on the next free loop turn instead of wrapping to a
    // huge unsigned value. GLib deletes data through the last argument once the source is gone.
    return g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms < 0 ? 0 : static_cast<guint>(ms),
        [](gpointer p) -> gboolean {
          auto* d = static_cast<Data*>(p);
          const bool again = d->periodic;
          try {
            // An exception must stop here, as it may not unwind through GLib's C frames; a
            // periodic timer goes on after one.
            d->fn();
          } catch (...) {
            reportUnhandledError(std::current_exception());
          }
          return again ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        data, [](gpointer p) { delete static_cast<Data*>(p); });
  }

  void cancel(std::uint64_t id) override {
    if (id == 0) return;
    // Looking the id up first makes an already finished timer a silent no-op, where
    // g_source_remove would log a critical message.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, static_cast<guint>(id))) {
      g_source_destroy(source);
    }
  }
};

GlibTimerBackend& glibBackend() {
  static GlibTimerBackend backend;
  return backend;
}

TimerBackend*& currentBackend() {
  static TimerBackend* backend = nullptr;
  return backend;
}

}  // namespace

TimerBackend* setTimerBackend(TimerBackend* backend) {
  TimerBackend* previous = currentBackend();
  currentBackend() = backend;
  return previous;
}

TimerBackend& timerBackend() {
  TimerBackend* b = currentBackend();
  return b ? *b : glibBackend();
}

TimePoint now() { return timerBackend().now(); }

std::int64_t nowMillisSinceEpoch() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
}

std::int64_t nowMicrosSinceEpoch() {
  return std::chrono::duration_cast<std::chrono::microseconds>(now().time_since_epoch()).count();
}

struct Timer::Slot {
  // Kept per timer so that cancel reaches the backend that issued the id, even if another was
  // installed since.
  TimerBackend* backend = nullptr;
  std::uint64_t id = 0;
  bool live = false;
};

Timer::Timer(Timer&& other) noexcept : slot_(std::move(other.slot_)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    slot_ = std::move(other.slot_);
  }
  return *this;
}

Timer Timer::once(int ms, std::function<void()> fn) {
  auto slot = std::make_shared<Slot>();
  std::weak_ptr<Slot> weak = slot;
  slot->backend = &timerBackend();
  slot->live = true;
  slot->id = slot->backend->schedule(ms, false, [weak, fn = std::move(fn)] {
    if (auto s = weak.lock()) {
      if (!s->live) return;
      // With live and id cleared first, the callback can cancel or reassign its own Timer without
      // cancelling a spent id.
      s->live = false;  // a one-shot timer is spent before its callback runs
      s->id = 0;
    } else {
      return;
    }
    fn();
  });
  return Timer(std::move(slot));
}

Timer Timer::periodic(int ms, std::function<void()> fn) {
  auto slot = std::make_shared<Slot>();
  std::weak_ptr<Slot> weak = slot;
  slot->backend = &timerBackend();
  slot->live = true;
  slot->id = slot->backend->schedule(ms, true, [weak, fn = std::move(fn)] {
    auto s = weak.lock();
    if (!s || !s->live) return;
    fn();
  });
  return Timer(std::move(slot));
}

void Timer::cancel() {
  if (!slot_) return;
  // Empties the Timer first, so a repeated cancel returns at once.
  auto slot = std::move(slot_);
  if (slot->live || slot->id != 0) {
    slot->live = false;
    slot->backend->cancel(slot->id);
    slot->id = 0;
  }
}

bool Timer::active() const { return slot_ && slot_->live; }

Task<void> delay(int ms) {
  Completer<void> completer;
  Task<void> task = completer.task();
  // No Timer owns this callback, so dropping the task does not stop it.
  timerBackend().schedule(ms, false, [completer]() mutable { completer.complete(); });
  return task;
}

}  // namespace platform
