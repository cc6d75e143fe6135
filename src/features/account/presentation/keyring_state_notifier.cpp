/*
 * Publishes the repository's keyring state and keeps asking while an answer may still change it.
 * Each question ends in take(), which either resets the pause or arms a timer that leads back
 * through recheck() to the next question. The flags asking_ and scheduled_ allow one question and
 * one timer at a time.
 */
#include "src/features/account/presentation/keyring_state_notifier.h"

#include <algorithm>
#include <utility>


namespace tavrin {

// The base is initialised first, so the parameter is read before being moved from.
KeyringStateNotifier::KeyringStateNotifier(std::shared_ptr<AccountRepository> repository)
    : platform::state::Notifier<KeyringState>(repository->keyringState()),
      repository_(std::move(repository)) {}

std::shared_ptr<KeyringStateNotifier> KeyringStateNotifier::create(
    std::shared_ptr<AccountRepository> repository) {
  auto notifier = std::make_shared<KeyringStateNotifier>(repository);
  std::weak_ptr<KeyringStateNotifier> weak = notifier;
  // Captured weakly because the notifier itself owns the repository.
  repository->onKeyringState([weak] {
    if (auto self = weak.lock()) self->take();
  });
  notifier->recheck();
  return notifier;
}

void KeyringStateNotifier::take() {
  if (!mounted()) return;
  const KeyringState& now = repository_->keyringState();
  if (!(now == state())) setState(now);
  if (!now.worthAsking()) {
    // Answered, or nothing to ask: the next wait starts short again.
    retry_.cancel();
    scheduled_ = false;
    pauseMs_ = 1000;
    return;
  }
  // During a question no timer is armed here; ask() calls take() again when it finishes.
  if (asking_ || scheduled_) return;
  scheduled_ = true;
  const int pause = pauseMs_;
  // Successive pauses are 1000, 2000, 4000, 8000 and then 10000 ms, where the cap holds.
  pauseMs_ = std::min(pause * 2, kKeyringAskMaxMs);
  std::weak_ptr<KeyringStateNotifier> weak =
      std::static_pointer_cast<KeyringStateNotifier>(shared_from_this());
  retry_ = platform::Timer::once(pause, [weak] {
    if (auto self = weak.lock()) {
      self->scheduled_ = false;
      self->recheck();
    }
  });
}

void KeyringStateNotifier::recheck() {
  if (asking_ || !mounted()) return;
  asking_ = true;
  platform::detach(
      ask(std::static_pointer_cast<KeyringStateNotifier>(shared_from_this()), repository_));
}

platform::Task<void> KeyringStateNotifier::ask(std::weak_ptr<KeyringStateNotifier> weak,
                                               std::shared_ptr<AccountRepository> repository) {
  auto asking = repository->askKeyring();  // never fails
  co_await asking;
  auto self = weak.lock();
  if (!self) co_return;
  // Must be cleared before take(), which would otherwise return early and arm no further timer.
  self->asking_ = false;
  self->take();
}

LineKeyringWait lineWait(const SipAccountModel& model, RegistrationStatus status,
                         const KeyringState& keyring) {
  if (!model.autoRegister() || status != RegistrationStatus::unregistered) {
    return LineKeyringWait::none;
  }
  return lineKeyringWait(keyring, model.id());
}

}  // namespace tavrin
