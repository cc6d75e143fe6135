#pragma once
// AccountsNotifier: the operator's SIP accounts as every screen and service
// sees them (accountsProvider). It loads them once at start-up (bootstrap)
// and registers those marked for automatic registration; it saves, connects,
// disconnects, tags and deletes accounts, pushes a central's connection data
// to that central's accounts, gives every account a central and imports
// accounts from a backup. Storage goes through AccountRepository, registration
// through SipController.
//
// The list is in loading order (oldest first); a saved model replaces the one
// with its id in place, a new id is appended. Every change replaces the list.
// Everything runs on the UI thread; operations interleave at their waits.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/centrals/domain/central.h"
#include "velkira/src/core/result.h"

namespace tavrin {

class AccountRepository;
class SipController;

inline constexpr const char* kNoSuchAccount = "No existe la cuenta";
inline constexpr const char* kNoSuchCentral = "No existe la central";
inline constexpr const char* kPasswordMissing =
    "Falta la contraseña: editá la cuenta para cargarla";

class AccountsNotifier : public platform::state::Notifier<std::vector<SipAccountModel>> {
 public:
  explicit AccountsNotifier(platform::state::Container& container);

  // Loads the accounts (a failure gives the empty list), gives every account a
  // central, then registers every account marked for automatic registration
  // that has a saved password, all side by side; completes when every attempt
  // has finished.
  platform::Task<void> bootstrap();

  std::optional<SipAccountModel> byId(const std::string& id) const;
  // Accounts per central id; accounts without a central are not counted.
  std::map<std::string, int> countByCentral() const;
  platform::Task<std::optional<std::string>> savedPassword(std::string id);

  platform::Task<Result<void>> connect(std::string id);
  platform::Task<Result<void>> disconnect(std::string id);
  platform::Task<Result<void>> save(SipAccount account, std::optional<std::string> centralId,
                                    std::optional<std::string> password, bool autoRegister);
  // "delete" is a C++ keyword.
  platform::Task<Result<void>> remove(std::string id);
  platform::Task<Result<void>> addTag(std::string id, std::string tag);
  // The number of accounts of the central that were stored with its data.
  platform::Task<int> applyCentral(Central central);
  platform::Task<void> assignMissingCentrals();
  // passwords: account id -> password, only for the accounts the backup carried
  // one for (an empty one removes the saved password).
  platform::Task<Result<int>> import(std::vector<SipAccountModel> models,
                                     std::map<std::string, std::string> passwords, bool replace);

 private:
  std::shared_ptr<AccountRepository> repository();
  SipController& controller();
  std::shared_ptr<AccountsNotifier> self();
  void put(const SipAccountModel& model);
  platform::Task<void> setAutoRegister(SipAccountModel model, bool value);
  platform::Task<void> registerAll(std::vector<SipAccount> accounts);
  static platform::Task<void> registerWithSavedPassword(std::shared_ptr<AccountsNotifier> self,
                                                        SipAccount account);

  platform::state::Container& container_;
};

// A blank account for the "new account" screens: id "acc-" and the current
// time in microseconds, port 5060, udp, codecs PCMU and PCMA.
SipAccount newSipAccount();

inline const platform::state::NotifierProvider<AccountsNotifier> accountsProvider{
    "accountsProvider",
    [](platform::state::Ref& ref) { return std::make_shared<AccountsNotifier>(ref.container()); }};

}  // namespace tavrin
