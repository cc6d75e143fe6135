#pragma once
// AccountRepository: the operator's SIP accounts and their passwords.
//
// The accounts are rows of "sip_accounts" (SipAccountModel). Passwords never
// go there: they live in the password vault, the one secret-store entry
// "sip_passwords" holding the JSON object {account id: password}, deleted
// instead of being written as "{}". Where the vault lives is the storage mode,
// the settings key "tavrin_password_storage" = {"plain": bool}: the plain file
// store exactly when "plain" is the boolean true, else the keyring.
//
// - The mode is read once and cached; only a successful setPlainStorage
//   changes it. The vault is loaded once, from the store of the mode in force
//   at that moment, and from then on kept and changed in memory: a password
//   write changes the map at once and then persists the whole map. A store
//   that cannot be read (a keyring that starts after the program) is asked
//   again at every use until it answers, and the vault is never written over
//   or deleted from a store whose vault was not read.
// - Persists form a chain: each starts when the previous one has finished
//   (successfully or not), takes the map and the mode as they are when it runs,
//   and reports only its own failure. A mode switch takes its turn in the same
//   chain, so no persist runs against the store being left while the vault
//   moves.
// - Older versions kept one keyring entry per account, "sip_password_<id>".
//   Those are only read, as a fallback, and migrated into the vault.
// - Nothing here logs or reports a password or the vault's text: store errors
//   are fixed wording, and swallowed errors go to the diagnostic log under
//   "Error" naming only the account id.
// - Stored data that cannot be read is left as it is, and the operator hears
//   of it (StartupWarningsNotifier, when one is given; else the diagnostic log
//   only): a row of the accounts table that cannot be read is left out of the
//   list, the rest load; the accounts' database or the plain vault's file that
//   cannot be read is named. A vault in a file is never written over or
//   deleted while what is there cannot be read: persists to it fail, and a
//   switch to the keyring leaves it where it is.
//
// Always held by a shared_ptr (create()): pending operations keep it alive.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/account/data/secret_store.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/diagnostics/data/startup_warnings_notifier.h"
#include "velkira/src/core/result.h"

namespace tavrin {

inline constexpr const char* kPasswordStorageKey = "tavrin_password_storage";
inline constexpr const char* kVaultKey = "sip_passwords";
inline constexpr const char* kLegacyPasswordKeyPrefix = "sip_password_";

// The stored mode: true exactly when the key holds an object whose "plain" is
// the boolean true; false for anything else, errors included.
platform::Task<bool> readPasswordStorageMode();
// Stores {"plain": plain} under the key (the settings store swallows its errors).
platform::Task<void> writePasswordStorageMode(bool plain);

class AccountRepository : public std::enable_shared_from_this<AccountRepository> {
 public:
  using ModeReader = std::function<platform::Task<bool>()>;
  using ModeWriter = std::function<platform::Task<void>(bool plain)>;

  static constexpr const char* kLoadFailedMessage = "No se pudieron leer las cuentas";
  static constexpr const char* kSaveFailedMessage = "No se pudo guardar la cuenta";
  static constexpr const char* kDeleteFailedMessage = "No se pudo borrar la cuenta";
  static constexpr const char* kSwitchFailedMessage =
      "No se pudo cambiar dónde se guardan las contraseñas";
  static constexpr const char* kKeyringWriteMessage =
      "El llavero del sistema no deja guardar la contraseña";
  static constexpr const char* kKeyringSwitchMessage = "El llavero del sistema no deja guardar";

  // plainStore may be null: a memory store stands in for it.
  static std::shared_ptr<AccountRepository> create(std::shared_ptr<SecretStore> keyringStore,
                                                   std::shared_ptr<SecretStore> plainStore,
                                                   ModeReader readMode = readPasswordStorageMode,
                                                   ModeWriter writeMode = writePasswordStorageMode);

  AccountRepository(const AccountRepository&) = delete;
  AccountRepository& operator=(const AccountRepository&) = delete;

  // Every stored account that can be read, oldest createdAt first. A row that
  // cannot be read is left out and reported (with the ids of all such rows, in
  // one report); the table or its database not readable at all: reported, and
  // StorageFailure kLoadFailedMessage.
  platform::Task<Result<std::vector<SipAccountModel>>> loadAll();

  // Stores the model (insert or replace by id), then, only when a password is
  // given, writes it: a non-empty one becomes the account's password, an empty
  // one removes it. The keyring refusing: KeychainFailure kKeyringWriteMessage
  // (the row stays written, the vault in memory keeps the change); any other
  // error: StorageFailure kSaveFailedMessage.
  platform::Task<Result<void>> save(SipAccountModel model,
                                    std::optional<std::string> password = std::nullopt);

  // Deletes the row, then the account's password and its old-style entry. Any
  // error: StorageFailure kDeleteFailedMessage. ("delete" is a C++ keyword.)
  platform::Task<Result<void>> remove(std::string id);

  // The saved password (from the vault, else migrated from the old-style
  // entry), or none. Never fails: any error gives none, except that a password
  // found in an old-style entry is returned even when moving it failed.
  platform::Task<std::optional<std::string>> readPassword(std::string id);

  // The current storage mode: true while the vault lives in the plain file.
  platform::Task<bool> plainStorage();

  // Where stored data that cannot be read is reported. The repository does not
  // keep the notifier alive.
  void reportUnreadableTo(std::weak_ptr<StartupWarningsNotifier> warnings);

  // Moves the vault into the store of the requested mode and records the mode;
  // the requested mode already in force writes nothing. When the new store
  // cannot be written nothing changes: towards the keyring KeychainFailure
  // kKeyringSwitchMessage, towards the file StorageFailure kSwitchFailedMessage.
  platform::Task<Result<void>> setPlainStorage(bool plain);

 private:
  AccountRepository(std::shared_ptr<SecretStore> keyringStore,
                    std::shared_ptr<SecretStore> plainStore, ModeReader readMode,
                    ModeWriter writeMode);

  platform::Task<void> saveUnguarded(SipAccountModel model, std::optional<std::string> password);
  platform::Task<void> removeUnguarded(std::string id);
  platform::Task<void> switchUnguarded(bool plain);

  platform::Task<void> loadVault();
  platform::Task<void> runVaultLoad();
  // Sets or (empty or none) removes the id's password, persists, then deletes
  // the old-style entry. Fails with the persist's failure.
  platform::Task<void> writePassword(std::string id, std::optional<std::string> password);
  // Appends a link to the write chain and returns it.
  platform::Task<void> persist();
  platform::Task<void> runPersist(platform::Task<void> previous);
  platform::Task<void> runSwitch(platform::Task<void> previous, bool plain);
  // Makes link the newest of the chain; the chain itself never fails.
  void appendToChain(const platform::Task<void>& link);

  SecretStore& storeFor(bool plain) const;
  std::shared_ptr<SecretStore> storePtrFor(bool plain) const;
  std::string vaultText() const;
  // A stored file that could not be read, to the warnings when there are any,
  // else to the diagnostic log under "Error".
  void reportUnreadable(const std::string& file, const std::string& message,
                        const std::string& detail);
  platform::Task<std::vector<SipAccountModel>> loadReadable();
  void reportVaultUnreadable(bool plain, const std::string& detail);
  // Fails when store is a file whose vault is there but cannot be read.
  platform::Task<void> refuseToReplaceUnreadableVault(std::shared_ptr<SecretStore> store);
  // Deletes the vault from the store a switch left, unless refused as above.
  platform::Task<void> removeOldCopy(std::shared_ptr<SecretStore> oldStore);

  std::shared_ptr<SecretStore> keyringStore_;
  std::shared_ptr<SecretStore> plainStore_;
  ModeReader readMode_;
  ModeWriter writeMode_;
  std::optional<platform::Task<bool>> mode_;
  std::optional<platform::Task<void>> vaultLoaded_;
  std::map<std::string, std::string> vault_;
  // The store answered the vault's read (with it or without one). Until it
  // does (a keyring that is not running yet), every use asks again, the
  // passwords set meanwhile (changedUnread_) are laid over what it then
  // gives, and no persist writes the map over the vault it could not read.
  bool vaultRead_ = false;
  bool vaultTroubleReported_ = false;
  std::set<std::string> changedUnread_;
  platform::Task<void> writeChain_ = platform::Task<void>::ready();
  std::weak_ptr<StartupWarningsNotifier> warnings_;
};

// The process's repository over the keyring store and the plain store, with
// the stored mode. Lives for the whole run.
inline const platform::state::Provider<std::shared_ptr<AccountRepository>>
    accountRepositoryProvider{
        "accountRepositoryProvider", [](platform::state::Ref& ref) {
          auto repository = AccountRepository::create(ref.read(secretStoreProvider),
                                                      ref.read(plainSecretStoreProvider));
          repository->reportUnreadableTo(std::static_pointer_cast<StartupWarningsNotifier>(
              ref.notifier(startupWarningsProvider).shared_from_this()));
          return repository;
        }};

}  // namespace tavrin
