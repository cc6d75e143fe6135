/*
 * Asks the repository whether the password vault can be read and repeats the question, with a
 * doubling pause, until it can or the plain file is in use. recheck() starts a question, ask()
 * awaits the answer and sets the timer that calls recheck() again, and a registration change calls
 * it early. Once answered_ is set nothing more is asked.
 */
#include "src/features/account/presentation/keyring_wait.h"

#include <algorithm>
#include <utility>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/password_storage.h"
#include "src/features/call/presentation/sip_controller.h"

namespace tavrin {

KeyringWaitNotifier::KeyringWaitNotifier(std::shared_ptr<AccountRepository> repository)
    : platform::state::Notifier<bool>(false), repository_(std::move(repository)) {}

std::shared_ptr<KeyringWaitNotifier> KeyringWaitNotifier::create(
    std::shared_ptr<AccountRepository> repository) {
  auto notifier = std::make_shared<KeyringWaitNotifier>(std::move(repository));
  notifier->recheck();
  return notifier;
}

void KeyringWaitNotifier::recheck() {
  if (asking_ || answered_ || !mounted()) return;
  asking_ = true;
  // A call that comes during the pause takes the place of the pending retry, so two chains of
  // questions do not run side by side.
  retry_.cancel();
  platform::detach(
      ask(std::static_pointer_cast<KeyringWaitNotifier>(shared_from_this()), repository_));
}

platform::Task<void> KeyringWaitNotifier::ask(std::weak_ptr<KeyringWaitNotifier> weak,
                                              std::shared_ptr<AccountRepository> repository) {
  auto answering = repository->vaultReadable();  // never fails
  const bool readable = co_await answering;
  auto mode = repository->plainStorage();  // never fails
  const bool plain = co_await mode;
  // Locked only after both waits, so a slow keyring does not keep a dropped holder alive.
  auto self = weak.lock();
  if (!self || !self->mounted()) co_return;
  self->asking_ = false;
  // A password file that cannot be read is no keyring to wait for: it is
  // told where it was found (a start-up warning), and waiting does not mend it.
  self->answered_ = readable || plain;
  self->setState(!self->answered_);
  if (self->answered_) co_return;
  // From 1000 the pauses run 1000, 2000, 4000 and so on, until std::min holds them at
  // kVaultRetryMaxMs. An early recheck that finds no answer lengthens the next pause too.
  const int pause = self->pauseMs_;
  self->pauseMs_ = std::min(pause * 2, kVaultRetryMaxMs);
  self->retry_ = platform::Timer::once(pause, [weak] {
    if (auto again = weak.lock()) again->recheck();
  });
}

bool waitsForKeyring(const SipAccountModel& model, RegistrationStatus status, bool keyringSilent) {
  return keyringSilent && model.autoRegister() && status == RegistrationStatus::unregistered;
}

std::shared_ptr<KeyringWaitNotifier> createKeyringWait(platform::state::Ref& ref) {
  // Another mode is another store to wait for, or none.
  ref.watch(plainPasswordStorageProvider);
  auto notifier = KeyringWaitNotifier::create(ref.read(accountRepositoryProvider));
  // Weak, so that the listener does not own the holder it serves.
  std::weak_ptr<KeyringWaitNotifier> weak = notifier;
  ref.listenSelect(sipControllerProvider, &SipState::registrations,
                   [weak](const auto&, const auto&) {
                     if (auto n = weak.lock()) n->recheck();
                   });
  return notifier;
}

}  // namespace tavrin
