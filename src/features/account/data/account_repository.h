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
// The passwords are the PasswordVault's (password_vault.h holds its
// contract); the repository reads the rows and writes each with its password
// through the vault, so that both are kept or neither.
//
// Stored data that cannot be read is left as it is, and the operator hears
// of it (StartupWarningsNotifier, when one is given; else the diagnostic log
// only): a row of the accounts table that cannot be read is left out of the
// list, the rest load; the accounts' database or the plain vault's file that
// cannot be read is named (a keyring that does not answer, by the accounts,
// which know which lines wait for it).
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
#include "src/app_paths.h"
#include "src/features/account/data/password_vault.h"
#include "src/features/account/data/secret_store.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/diagnostics/data/startup_warnings_notifier.h"
#include "velkira/src/core/result.h"

namespace tavrin {

inline constexpr const char* kPasswordStorageKey = "tavrin_password_storage";

// The stored mode: true exactly when the key holds an object whose "plain" is
// the boolean true; false for anything else, errors included.
platform::Task<bool> readPasswordStorageMode();
// Stores {"plain": plain} under the key (the settings store swallows its errors).
platform::Task<void> writePasswordStorageMode(bool plain);

// The folder's record of the lines whose passwords it keeps in the keyring:
// {"lines": [id, ...]} under this key. Anything else reads as none.
inline constexpr const char* kPasswordKeyringKey = "tavrin_password_keyring";
platform::Task<std::set<std::string>> readKeyringKeptLines();
platform::Task<void> writeKeyringKeptLines(std::set<std::string> ids);

class AccountRepository : public std::enable_shared_from_this<AccountRepository> {
 public:
  using ModeReader = PasswordVault::ModeReader;
  using ModeWriter = PasswordVault::ModeWriter;

  static constexpr const char* kLoadFailedMessage = "No se pudieron leer las cuentas";

  // plainStore may be null: a memory store stands in for it. dataFolder names
  // this data folder's own vault in the keyring (keyringStore->scopedTo, by
  // its canonical path); none keeps the vault in keyringStore itself, as
  // older versions did.
  static std::shared_ptr<AccountRepository> create(
      std::shared_ptr<SecretStore> keyringStore, std::shared_ptr<SecretStore> plainStore,
      ModeReader readMode = readPasswordStorageMode,
      ModeWriter writeMode = writePasswordStorageMode,
      std::optional<std::string> dataFolder = std::nullopt);

  AccountRepository(const AccountRepository&) = delete;
  AccountRepository& operator=(const AccountRepository&) = delete;

  // Every stored account that can be read, oldest createdAt first. A row that
  // cannot be read is left out and reported (with the ids of all such rows, in
  // one report); the table or its database not readable at all: reported, and
  // StorageFailure kLoadFailedMessage.
  platform::Task<Result<std::vector<SipAccountModel>>> loadAll();

  // Stores the model (insert or replace by id) and, only when a password is
  // given, the password with it: a non-empty one becomes the account's
  // password, an empty one removes it. Both are kept or neither changes
  // (PasswordVault::put gives the failures). A row the data folder refused
  // fails with the storage failure's message followed by why ("No se pudo
  // guardar la cuenta: no queda espacio en el disco de la carpeta de datos.").
  platform::Task<Result<void>> save(SipAccountModel model,
                                    std::optional<std::string> password = std::nullopt);

  // Deletes the account's password (and its old-style entry) and its row;
  // both go or neither does (PasswordVault::forget gives the failures).
  // ("delete" is a C++ keyword.)
  platform::Task<Result<void>> remove(std::string id);

  // The saved password (from the vault, else migrated from the old-style
  // entry), or none. Never fails: any error gives none, except that a password
  // found in an old-style entry is returned even when moving it failed.
  platform::Task<std::optional<std::string>> readPassword(std::string id);

  // Whether the vault's store has answered (asked again now when it has not):
  // false while the passwords cannot be known, so that none does not read as
  // "no password saved".
  platform::Task<bool> vaultReadable();

  // The current storage mode: true while the vault lives in the plain file.
  platform::Task<bool> plainStorage();

  // Where stored data that cannot be read is reported. The repository does not
  // keep the notifier alive.
  void reportUnreadableTo(std::weak_ptr<StartupWarningsNotifier> warnings);

  // Moves the vault into the store of the requested mode and records the mode;
  // the requested mode already in force writes nothing (PasswordVault::move).
  platform::Task<Result<void>> setPlainStorage(bool plain);

  // What is true of the keyring now (the vault's), and who hears of each
  // change: the one state that screens and services read (keyringStateProvider).
  const KeyringState& keyringState() const { return vault_->keyringState(); }
  void onKeyringState(std::function<void()> listener) {
    vault_->onKeyringState(std::move(listener));
  }
  // Asks the keyring again where that may change anything (a vault still to
  // read from it, a copy still to take in). Never fails.
  platform::Task<void> askKeyring() { return vault_->askKeyring(); }

 private:
  AccountRepository(std::shared_ptr<SecretStore> keyringStore,
                    std::shared_ptr<SecretStore> plainStore, ModeReader readMode,
                    ModeWriter writeMode, std::optional<std::string> dataFolder);

  // A stored file that could not be read, to the warnings when there are any,
  // else to the diagnostic log under "Error".
  void reportUnreadable(const std::string& file, const std::string& message,
                        const std::string& detail);
  platform::Task<std::vector<SipAccountModel>> loadReadable();

  std::shared_ptr<PasswordVault> vault_;
  std::weak_ptr<StartupWarningsNotifier> warnings_;
};

// The process's repository over the keyring store and the plain store, with
// the stored mode. Lives for the whole run.
inline const platform::state::Provider<std::shared_ptr<AccountRepository>>
    accountRepositoryProvider{
        "accountRepositoryProvider", [](platform::state::Ref& ref) {
          auto repository = AccountRepository::create(
              ref.read(secretStoreProvider), ref.read(plainSecretStoreProvider),
              readPasswordStorageMode, writePasswordStorageMode, appDataDir());
          repository->reportUnreadableTo(std::static_pointer_cast<StartupWarningsNotifier>(
              ref.notifier(startupWarningsProvider).shared_from_this()));
          return repository;
        }};

}  // namespace tavrin
