/*
 * Chooses the calling account from the account list, the registration state and the operator's
 * stored choice, all watched. The choice is read in the background after creation, so until it
 * arrives the first registered account is used.
 */
#include "src/features/account/presentation/call_account.h"

#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

SelectedCallAccountNotifier::SelectedCallAccountNotifier()
    : platform::state::Notifier<std::optional<std::string>>(std::nullopt) {}

std::shared_ptr<SelectedCallAccountNotifier> SelectedCallAccountNotifier::create() {
  auto notifier = std::make_shared<SelectedCallAccountNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

// The weak pointer keeps a pending read from prolonging the holder's life.
platform::Task<void> SelectedCallAccountNotifier::load(
    std::weak_ptr<SelectedCallAccountNotifier> weak) {
  try {
    std::optional<std::string> stored =
        co_await VelkiraStorage::get<std::string>(kCallAccountIdKey);
    auto self = weak.lock();
    // A select() made during the read has set chosen_, so the older stored id must not overwrite
    // it.
    if (!stored || !self || !self->mounted() || self->chosen_) co_return;
    self->setState(std::move(stored));
  } catch (...) {
    // The choice stays none.
  }
}

void SelectedCallAccountNotifier::select(std::string id) {
  chosen_ = true;
  setState(id);
  platform::detach(VelkiraStorage::set(kCallAccountIdKey, std::move(id)));
}

std::optional<SipAccount> computeCallAccount(platform::state::Ref& ref) {
  const auto& accounts = ref.watch(accountsProvider);
  const SipState& sip = ref.watch(sipControllerProvider);
  const std::optional<std::string>& chosen = ref.watch(selectedCallAccountIdProvider);
  std::optional<SipAccount> first;
  for (const auto& m : accounts) {
    if (!sip.isRegistered(m.id())) continue;
    // With A and B registered and B chosen, A is only remembered and B returned; if B is
    // unregistered, A is returned and the choice stays.
    if (chosen && m.id() == *chosen) return m.account();
    if (!first) first = m.account();
  }
  return first;
}

}  // namespace tavrin
