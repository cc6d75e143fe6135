#pragma once
// LineRegistrations: what the engine knows of its lines' registrations apart
// from the library: each line's state with its change events, and the wait of
// the operation (a register, an un-registration) that owns the line.
//
// A line can be taken over by a newer operation while an older one still
// waits. The newer one supersedes the older wait: its waiter resumes with
// `superseded` and must leave the line alone. Such a wait is kept here until
// its waiter has resumed, so that it resumes instead of being dropped; the
// line's current wait is then the newer operation's.
//
// Library-free, so the rules can be tested without liblinphone. Destroying it
// destroys every wait and, with them, their waiters without resuming them.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/broadcast.h"
#include "platform/async/task.h"
#include "tavrin_linphone/src/registration_wait.h"
#include "tavrin_sip/src/account_registration.h"
#include "tavrin_sip/src/ordered_map.h"
#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

// The library's registration states (LinphoneRegistrationState), as it
// reports them for an account.
enum class LibraryRegistrationState : int {
  none = 0,
  progress = 1,
  ok = 2,
  cleared = 3,
  failed = 4,
  refreshing = 5,
};

class LineRegistrations {
 public:
  LineRegistrations() = default;
  LineRegistrations(const LineRegistrations&) = delete;
  LineRegistrations& operator=(const LineRegistrations&) = delete;

  // ---- States ----

  // One event each time a line's state changes to a different value.
  platform::Stream<AccountRegistration> changes() const { return events_.stream(); }
  // Line id -> state, in the order the lines were first seen.
  const OrderedMap<RegistrationState>& all() const { return states_; }
  // Unregistered for a line never seen.
  RegistrationState of(const std::string& lineId) const;
  // Stores and publishes a line's state when it differs from the stored one.
  void set(const std::string& lineId, const RegistrationState& state);
  // An un-registered line: publishes unregistered (when it was not) and
  // forgets the line; nothing for a line never seen.
  void forget(const std::string& lineId);
  // Ends the change events.
  void close() { events_.close(); }

  // ---- Waits ----

  // Starts the wait of the operation that now owns the line, ending after
  // timeoutMs. An older wait on the line is superseded first (with no reason:
  // callers supersede it themselves, saying why).
  RegistrationWait& begin(const std::string& lineId, int timeoutMs);
  // Whether an operation waits on the line.
  bool waiting(const std::string& lineId) const;
  // Hands the line's wait, if any, over: its waiter resumes with `superseded`
  // and `reason`.
  void supersede(const std::string& lineId, const std::string& reason);
  // The outcome of a wait begun on the line. A superseded wait is let go of
  // here; after any other outcome the line has no wait any more.
  platform::Task<RegistrationWait::Outcome> outcome(std::string lineId, RegistrationWait* wait);

  // ---- The library's reports ----

  // What the library reported for one of the engine's lines. The state it
  // means is stored and published, and it answers the operation waiting on the
  // line (Progress answers nothing). A failure while a register waits is not
  // published here: the register publishes it itself, after its clean-up.
  // Progress on a registered line and Refreshing change nothing.
  // failureText is asked only for Failed; without it the line fails with
  // "Error de registro".
  void report(const std::string& lineId, LibraryRegistrationState state,
              const std::function<std::optional<std::string>()>& failureText);

 private:
  platform::Broadcast<AccountRegistration> events_;
  OrderedMap<RegistrationState> states_;
  std::map<std::string, std::shared_ptr<RegistrationWait>> pending_;
  // Waits taken over by a newer operation, kept until their waiter resumed.
  std::vector<std::shared_ptr<RegistrationWait>> superseded_;
};

}  // namespace tavrin
