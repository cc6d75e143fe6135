#pragma once
// RegistrationWait: one operation's wait for a registrar's answer (a register
// waiting for Ok or Failed, an un-registration waiting for Cleared), with its
// own time limit.
//
// The answer usually comes from inside the library's registration callback,
// that is from inside linphone_core_iterate. The waiting operation must not run
// there (it removes library accounts), so a decision is only recorded at once
// and delivered to the waiter right after the current step, on the main loop.
//
// A line can be taken over by a newer operation (a second register or an
// unregister of the same id) while an older one still waits. The newer one
// supersedes the older wait: the older operation then resumes at once with
// `superseded` and must leave the line alone, since it no longer owns it.
//
// Owned by the engine (the line's entry, or the engine's list of superseded
// waits until their waiter has resumed). The timers die with the wait, and a
// waiter whose wait is destroyed undelivered resumes at once with
// platform::Cancelled thrown from its co_await, so none of its code after the
// await runs on a dead engine.
#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

class RegistrationWait {
 public:
  struct Outcome {
    enum class Kind {
      answered,    // the library reported `state`
      timedOut,    // the time limit ran out first
      superseded,  // a newer operation took the line over; `reason` says which
    };
    Kind kind = Kind::answered;
    RegistrationState state{};
    std::string reason{};
  };

  // Starts the time limit at once.
  explicit RegistrationWait(int timeoutMs);
  RegistrationWait(const RegistrationWait&) = delete;
  RegistrationWait& operator=(const RegistrationWait&) = delete;

  // The outcome, once delivered. Await it as a temporary (co_await wait->task())
  // so that the waiter holds no reference on the wait while it is suspended.
  platform::Task<Outcome> task() const { return completer_.task(); }

  // Whether an outcome has been decided (delivered or about to be).
  bool decided() const { return outcome_.has_value(); }

  // The library's answer; ignored once the wait is decided.
  void answer(RegistrationState state);

  // Overrides any outcome that has not been delivered yet.
  void supersede(std::string reason);

 private:
  void decide(Outcome outcome);
  void deliver();

  platform::Completer<Outcome> completer_;
  std::optional<Outcome> outcome_;
  platform::Timer timeout_;
  platform::Timer delivery_;
};

}  // namespace tavrin
