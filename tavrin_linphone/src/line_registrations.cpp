#include "tavrin_linphone/src/line_registrations.h"

#include <utility>

namespace tavrin {

RegistrationState LineRegistrations::of(const std::string& lineId) const {
  auto it = states_.find(lineId);
  return it == states_.end() ? RegistrationState::unregistered() : it->second;
}

void LineRegistrations::set(const std::string& lineId, const RegistrationState& state) {
  auto it = states_.find(lineId);
  if (it != states_.end() && it->second == state) return;
  states_[lineId] = state;
  if (!events_.isClosed()) events_.add({lineId, state});
}

void LineRegistrations::forget(const std::string& lineId) {
  if (states_.find(lineId) == states_.end()) return;
  set(lineId, RegistrationState::unregistered());
  states_.erase(lineId);
}

RegistrationWait& LineRegistrations::begin(const std::string& lineId, int timeoutMs) {
  supersede(lineId, {});
  auto wait = std::make_shared<RegistrationWait>(timeoutMs);
  RegistrationWait& added = *wait;
  pending_[lineId] = std::move(wait);
  return added;
}

bool LineRegistrations::waiting(const std::string& lineId) const {
  return pending_.find(lineId) != pending_.end();
}

void LineRegistrations::supersede(const std::string& lineId, const std::string& reason) {
  auto it = pending_.find(lineId);
  if (it == pending_.end()) return;
  std::shared_ptr<RegistrationWait> wait = std::move(it->second);
  pending_.erase(it);
  wait->supersede(reason);
  superseded_.push_back(std::move(wait));
}

platform::Task<RegistrationWait::Outcome> LineRegistrations::outcome(std::string lineId,
                                                                     RegistrationWait* wait) {
  // Awaited as a temporary: while suspended, nothing here holds the wait, so
  // destroying this object takes the waiter along.
  RegistrationWait::Outcome result = co_await wait->task();
  if (result.kind == RegistrationWait::Outcome::Kind::superseded) {
    std::erase_if(superseded_, [wait](const auto& w) { return w.get() == wait; });
  } else {
    // Still the line's wait: whoever takes a line over supersedes its wait first.
    auto it = pending_.find(lineId);
    if (it != pending_.end() && it->second.get() == wait) pending_.erase(it);
  }
  co_return result;
}

void LineRegistrations::report(const std::string& lineId, LibraryRegistrationState state,
                               const std::function<std::optional<std::string>()>& failureText) {
  const RegistrationState current = of(lineId);

  RegistrationState next;
  switch (state) {
    case LibraryRegistrationState::none:
    case LibraryRegistrationState::cleared:
      next = RegistrationState::unregistered();
      break;
    case LibraryRegistrationState::progress:
      if (current.status == RegistrationStatus::registered) return;
      next = RegistrationState::registering();
      break;
    case LibraryRegistrationState::ok:
      next = RegistrationState::registered();
      break;
    case LibraryRegistrationState::failed:
      next = RegistrationState::failed(failureText().value_or("Error de registro"));
      break;
    case LibraryRegistrationState::refreshing:
      return;
    default:
      next = RegistrationState::unregistered();
      break;
  }

  auto it = pending_.find(lineId);
  if (it != pending_.end() && !it->second->decided() &&
      state != LibraryRegistrationState::progress) {
    it->second->answer(next);
    // The waiting register publishes its failure itself, after its clean-up.
    if (next.status != RegistrationStatus::registered &&
        current.status == RegistrationStatus::registering) {
      return;
    }
  }
  set(lineId, next);
}

}  // namespace tavrin
