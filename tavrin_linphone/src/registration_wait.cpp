#include "tavrin_linphone/src/registration_wait.h"

#include <utility>

namespace tavrin {

RegistrationWait::RegistrationWait(int timeoutMs) {
  timeout_ = platform::Timer::once(timeoutMs, [this] {
    if (!decided()) decide({.kind = Outcome::Kind::timedOut});
  });
}

void RegistrationWait::answer(RegistrationState state) {
  if (decided() || completer_.isCompleted()) return;
  decide({.kind = Outcome::Kind::answered, .state = std::move(state)});
}

void RegistrationWait::supersede(std::string reason) {
  if (completer_.isCompleted()) return;
  decide({.kind = Outcome::Kind::superseded, .reason = std::move(reason)});
}

void RegistrationWait::decide(Outcome outcome) {
  outcome_ = std::move(outcome);
  timeout_.cancel();
  if (!delivery_.active()) delivery_ = platform::Timer::once(0, [this] { deliver(); });
}

void RegistrationWait::deliver() {
  if (completer_.isCompleted() || !outcome_) return;
  // The waiter resumes inside complete(), and may drop the last reference on
  // this wait once it has: nothing here may be touched after it.
  platform::Completer<Outcome> completer = completer_;
  completer.complete(*outcome_);
}

}  // namespace tavrin
