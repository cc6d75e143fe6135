#pragma once
// The keyring's state as the one source every screen and service reads
// (keyringStateProvider): the vault's KeyringState, taken whenever the vault
// reports a change.
//
// It is also the one watcher of a keyring that has not answered: while
// asking again may change anything (a vault still to read from the keyring,
// or a copy still to take into the file) it asks, after a growing pause (up
// to kKeyringAskMaxMs). A desktop without any keyring is never asked again
// by itself: only an operator's save, switch or the next start asks it.
#include <memory>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/domain/keyring_state.h"
#include "src/features/account/domain/sip_account_model.h"
#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

// The longest pause between two questions to a keyring that has not answered.
inline constexpr int kKeyringAskMaxMs = 10000;

class KeyringStateNotifier : public platform::state::Notifier<KeyringState> {
 public:
  explicit KeyringStateNotifier(std::shared_ptr<AccountRepository> repository);

  // A holder that listens to the repository and has asked the keyring once.
  static std::shared_ptr<KeyringStateNotifier> create(std::shared_ptr<AccountRepository> repository);

  // Asks now, unless a question is under way.
  void recheck();

 private:
  void take();
  static platform::Task<void> ask(std::weak_ptr<KeyringStateNotifier> weak,
                                  std::shared_ptr<AccountRepository> repository);

  std::shared_ptr<AccountRepository> repository_;
  bool asking_ = false;
  bool scheduled_ = false;
  int pauseMs_ = 1000;
  platform::Timer retry_;
};

// Why the line's password is not at hand as far as the keyring goes, for a
// line that registers on its own and is unregistered (none otherwise).
LineKeyringWait lineWait(const SipAccountModel& model, RegistrationStatus status,
                         const KeyringState& keyring);

inline const platform::state::NotifierProvider<KeyringStateNotifier> keyringStateProvider{
    "keyringStateProvider", [](platform::state::Ref& ref) {
      return KeyringStateNotifier::create(ref.read(accountRepositoryProvider));
    }};

}  // namespace tavrin
