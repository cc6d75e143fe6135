/*
 * Mirrors the repository's plain-or-keyring mode in a bool state: create() starts a detached read
 * of it, and set() changes it there first and here only afterwards. Both coroutines hold the
 * notifier weakly and the repository strongly, so the storage work can finish even when the holder
 * is gone.
 */
#include "src/features/account/presentation/password_storage.h"

#include <utility>

namespace tavrin {

PlainPasswordStorageNotifier::PlainPasswordStorageNotifier(
    std::shared_ptr<AccountRepository> repository)
    : platform::state::Notifier<bool>(false), repository_(std::move(repository)) {}

std::shared_ptr<PlainPasswordStorageNotifier> PlainPasswordStorageNotifier::create(
    std::shared_ptr<AccountRepository> repository) {
  auto notifier = std::make_shared<PlainPasswordStorageNotifier>(repository);
  platform::detach(loadMode(notifier, std::move(repository)));
  return notifier;
}

platform::Task<void> PlainPasswordStorageNotifier::loadMode(
    std::weak_ptr<PlainPasswordStorageNotifier> weak,
    std::shared_ptr<AccountRepository> repository) {
  const bool plain = co_await repository->plainStorage();  // never fails
  auto self = weak.lock();
  if (self && self->mounted()) self->setState(plain);
}

// Needs a holder owned by a shared_ptr, as create() makes it, since shared_from_this() throws
// otherwise.
platform::Task<Result<void>> PlainPasswordStorageNotifier::set(bool plain) {
  return apply(std::static_pointer_cast<PlainPasswordStorageNotifier>(shared_from_this()),
               repository_, plain);
}

platform::Task<Result<void>> PlainPasswordStorageNotifier::apply(
    std::weak_ptr<PlainPasswordStorageNotifier> weak, std::shared_ptr<AccountRepository> repository,
    bool plain) {
  Result<void> result = co_await repository->setPlainStorage(plain);
  // A failed change leaves the state as it was; the caller learns of it from the result alone.
  if (result.isSuccess()) {
    auto self = weak.lock();
    if (self && self->mounted()) self->setState(plain);
  }
  co_return result;
}

}  // namespace tavrin
