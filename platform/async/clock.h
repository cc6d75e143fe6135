#pragma once
// Time and timers on the main context, behind one replaceable backend so that
// tests can drive every timer and the current time with a ManualClock.
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/async/task.h"

namespace platform {

using TimePoint = std::chrono::system_clock::time_point;

class TimerBackend {
 public:
  virtual ~TimerBackend() = default;
  virtual TimePoint now() = 0;
  // Calls fn after ms milliseconds (again every ms when periodic) until cancelled.
  virtual std::uint64_t schedule(int ms, bool periodic, std::function<void()> fn) = 0;
  virtual void cancel(std::uint64_t id) = 0;
};

// The wall clock (through the current backend).
TimePoint now();
std::int64_t nowMillisSinceEpoch();
std::int64_t nowMicrosSinceEpoch();

// Installs a backend; nullptr restores the GLib one. Returns the previous backend.
TimerBackend* setTimerBackend(TimerBackend* backend);
TimerBackend& timerBackend();

// A one-shot or periodic timer; destroying or cancelling it means it never fires again.
class Timer {
 public:
  Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  Timer(Timer&& other) noexcept;
  Timer& operator=(Timer&& other) noexcept;
  ~Timer() { cancel(); }

  static Timer once(int ms, std::function<void()> fn);
  static Timer periodic(int ms, std::function<void()> fn);

  void cancel();
  bool active() const;

 private:
  struct Slot;
  explicit Timer(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
  std::shared_ptr<Slot> slot_;
};

// Completes after ms milliseconds.
Task<void> delay(int ms);

}  // namespace platform
