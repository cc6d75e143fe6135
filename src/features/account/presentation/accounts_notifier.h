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
#include <set>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/account/domain/keyring_state.h"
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
// Told once at start while the keyring does not answer and lines wait for it.
inline constexpr const char* kKeyringSilentPlace = "el llavero del sistema";
inline constexpr const char* kKeyringSilentAtStart =
    "El llavero del sistema no responde: las líneas que guardan ahí su contraseña todavía no se "
    "registraron. Las contraseñas no se perdieron: se registran solas cuando el llavero "
    "arranque, sin volver a cargarlas.";
inline constexpr const char* kKeyringLockedAtStart =
    "El llavero del sistema está bloqueado: las líneas que guardan ahí su contraseña todavía no "
    "se registraron. Las contraseñas no se perdieron: se registran solas cuando lo desbloquees.";
inline constexpr const char* kKeyringStoppedAtStart =
    "El llavero del sistema no está en marcha: las líneas que guardan ahí su contraseña todavía "
    "no se registraron. Se registran solas cuando arranque, sin volver a cargar las contraseñas; "
    "si no lo vas a usar, editá cada una y elegí \"Guardar sin cifrar\".";
// No keyring on this desktop at all: nothing to wait for.
inline constexpr const char* kNoKeyringAtStart =
    "No hay llavero del sistema en este escritorio: las líneas sin su contraseña en el archivo "
    "no se registraron. Editá cada una, cargá la contraseña y elegí \"Guardar sin cifrar\".";
inline constexpr const char* kPasswordFileUnreadable =
    "No se pudo leer el archivo de contraseñas: revisalo o reemplazalo por una copia de respaldo";

// After the reason of a refused removal: nothing of the line changed.
inline constexpr const char* kRemovalLeftAsItWas =
    "La cuenta sigue como estaba, con su contraseña.";

// A refused removal's failure told with what refused it ("No se pudo borrar
// la cuenta: <reason>. La cuenta sigue…"); a failure that already says more
// than the bare wording, or whose cause has nothing to tell, unchanged.
Failure removalFailureWithReason(const Failure& failure);

class AccountsNotifier : public platform::state::Notifier<std::vector<SipAccountModel>> {
 public:
  explicit AccountsNotifier(platform::state::Container& container);

  // Loads the accounts (a failure gives the empty list), gives every account a
  // central, then registers every account marked for automatic registration
  // that has a saved password, all side by side; completes when every attempt
  // has finished. While the vault cannot be read (a keyring that starts after
  // the program) those lines register, later, once it answers.
  platform::Task<void> bootstrap();

  std::optional<SipAccountModel> byId(const std::string& id) const;
  // Accounts per central id; accounts without a central are not counted.
  std::map<std::string, int> countByCentral() const;
  platform::Task<std::optional<std::string>> savedPassword(std::string id);

  platform::Task<Result<void>> connect(std::string id);
  platform::Task<Result<void>> disconnect(std::string id);
  platform::Task<Result<void>> save(SipAccount account, std::optional<std::string> centralId,
                                    std::optional<std::string> password, bool autoRegister);
  // Removes the line's password and row, and only then unregisters it: a
  // removal the vault refuses leaves the line as it was, registration
  // included, and says why. ("delete" is a C++ keyword.)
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
  // Registration through the controller, remembering with what: the
  // account's data and the password of the last registration this holder
  // asked for, per line.
  platform::Task<Result<void>> connectLine(SipAccount account, std::string password);
  platform::Task<Result<void>> disconnectLine(std::string id);
  // The line is registering or registered with exactly this account and (when
  // given) this password.
  bool registeredAs(const SipAccount& account, const std::optional<std::string>& password);
  // The failure of a line that has no password to register with: missing,
  // waiting for the keyring (or its copy), or not known while the vault
  // cannot be read.
  platform::Task<Result<void>> passwordMissing(std::string id);
  platform::Task<void> setAutoRegister(SipAccountModel model, bool value);
  platform::Task<void> registerAll(std::vector<SipAccount> accounts);
  // Registers, as the keyring's state lets them, the lines that waited for
  // it at start: those still meant to register that nobody registered.
  void registerThoseNoLongerWaiting(const KeyringState& keyring);
  // Listens to the keyring's state for the waiting lines (once).
  void watchKeyring();
  static platform::Task<void> registerWithSavedPassword(std::shared_ptr<AccountsNotifier> self,
                                                        SipAccount account);

  platform::state::Container& container_;
  // Per line: the account's JSON and the password last registered with.
  std::map<std::string, std::pair<std::string, std::string>> connected_;
  // The lines that waited for the keyring at start, and the watch of its state.
  std::set<std::string> waiting_;
  platform::Subscription keyringWatch_;
  bool keyringWatching_ = false;
};

// A blank account for the "new account" screens: id "acc-" and the current
// time in microseconds, port 5060, udp, codecs PCMU and PCMA.
SipAccount newSipAccount();

inline const platform::state::NotifierProvider<AccountsNotifier> accountsProvider{
    "accountsProvider",
    [](platform::state::Ref& ref) { return std::make_shared<AccountsNotifier>(ref.container()); }};

}  // namespace tavrin
