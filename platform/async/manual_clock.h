#pragma once
// A clock and timer backend that only moves when told to: timers fire in due
// order inside advance(), with microtasks drained after each one. Installed for
// its lifetime; the previous backend comes back when it is destroyed.
#include <cstdint>
#include <map>
#include <utility>

#include "platform/async/clock.h"

namespace platform {

class ManualClock final : public TimerBackend {
 public:
  explicit ManualClock(TimePoint start = TimePoint(std::chrono::milliseconds(1'700'000'000'000)));
  ~ManualClock() override;
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  TimePoint now() override { return now_; }
  std::uint64_t schedule(int ms, bool periodic, std::function<void()> fn) override;
  void cancel(std::uint64_t id) override;

  // Moves time forward by ms, firing every timer that falls due on the way.
  void advance(int ms);
  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  struct Entry {
    TimePoint due;
    int periodMs;
    bool periodic;
    std::function<void()> fn;
  };
  TimePoint now_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Entry> timers_;
  TimerBackend* previous_;
};

}  // namespace platform
