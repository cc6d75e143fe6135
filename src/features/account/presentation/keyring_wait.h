#pragma once
// Whether the lines wait for the keyring, as state for the screens: true
// while the vault lives in the system keyring and the keyring has not
// answered yet (it often starts after the program at login). Those lines are
// not without a password: they register on their own once it answers, and
// the screens say so for as long as they wait.
//
// The holder asks the repository at once and, while the answer is "not yet",
// again after a growing pause (up to kVaultRetryMaxMs) and whenever a line's
// registration changes (the accounts register the waiting lines the moment
// the keyring answers). It is made again when the storage mode changes.
#include <memory>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "src/features/account/domain/sip_account_model.h"
#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

class AccountRepository;

// What a line that waits for the keyring reads on the board and in Ajustes.
inline constexpr const char* kLineWaitsForKeyring =
    "Espera al llavero del sistema para registrarse";
inline constexpr const char* kLineWaitsForKeyringStatus =
    "Sin registrar: espera al llavero del sistema";
inline constexpr const char* kLineWaitsForKeyringSwitch = "Inactiva: espera al llavero del sistema";

class KeyringWaitNotifier : public platform::state::Notifier<bool> {
 public:
  explicit KeyringWaitNotifier(std::shared_ptr<AccountRepository> repository);

  // A holder that has asked the repository.
  static std::shared_ptr<KeyringWaitNotifier> create(std::shared_ptr<AccountRepository> repository);

  // Asks again now, unless the keyring has answered or a question is under way.
  void recheck();

 private:
  static platform::Task<void> ask(std::weak_ptr<KeyringWaitNotifier> weak,
                                  std::shared_ptr<AccountRepository> repository);

  std::shared_ptr<AccountRepository> repository_;
  bool asking_ = false;
  bool answered_ = false;
  int pauseMs_ = 1000;
  platform::Timer retry_;
};

// Whether a line waits for the keyring: it registers on its own, is
// unregistered, and the keyring has not answered.
bool waitsForKeyring(const SipAccountModel& model, RegistrationStatus status, bool keyringSilent);

std::shared_ptr<KeyringWaitNotifier> createKeyringWait(platform::state::Ref& ref);

inline const platform::state::NotifierProvider<KeyringWaitNotifier> keyringWaitProvider{
    "keyringWaitProvider", [](platform::state::Ref& ref) { return createKeyringWait(ref); }};

}  // namespace tavrin
