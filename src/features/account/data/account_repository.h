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
// The vault's contract, as a model small enough to hold in one's head:
//
//   set    account id -> password: what the operator has set (a save with a
//          password sets it, or clears it when empty; a removal clears it)
//   where  keyring | file: the store that holds `set`
//
//   Every operation happens whole or not at all. When it succeeds, `set` and
//   `where` are as the operator asked and the store `where` names holds
//   exactly `set`: the next start reads just that. When it fails, nothing
//   changed: not `set`, not `where`, not a store, not the account's row.
//
// What follows from it:
// - The vault is known only once its store has answered (with it or without
//   one). Until then (a keyring that starts after the program) the passwords
//   read as none, vaultReadable() says so, and every operation that would
//   write the vault, remove a line or move the vault is refused: it cannot
//   know what it would write over. The store is asked again at every use.
//   (A data folder without any line may still move to the file: it has no
//   password in the store it leaves, which is left as it is.)
// - A password changes in memory only once its store has taken it. A save
//   with a password writes the vault first and then the row; a row that
//   cannot be written puts the vault back.
// - Vault operations (saves with a password, removals, switches, the move of
//   an old-style entry) run one at a time, in the order asked, each over the
//   vault and the mode as the one before left them.
// - In the keyring each data folder keeps its own vault (an item that names
//   the folder), so two data folders on one desktop never see or change each
//   other's passwords. Older versions kept one item for every folder: a folder
//   that finds no item of its own takes that one over (copies it to its own
//   and deletes it), once.
// - Older versions kept one keyring entry per account, "sip_password_<id>".
//   Those are only read, as a fallback, and migrated into the vault.
// - Nothing here logs or reports a password or the vault's text: store errors
//   are fixed wording, and swallowed errors go to the diagnostic log under
//   "Error" naming only the account id.
// - Stored data that cannot be read is left as it is, and the operator hears
//   of it (StartupWarningsNotifier, when one is given; else the diagnostic log
//   only): a row of the accounts table that cannot be read is left out of the
//   list, the rest load; the accounts' database or the plain vault's file
//   that cannot be read is named (a keyring that does not answer, by the
//   accounts, which know which lines wait for it). A vault in a file that is there but
//   cannot be decoded is never written over or deleted: writes to it fail,
//   and a switch to the keyring leaves it where it is.
//
// Always held by a shared_ptr (create()): pending operations keep it alive.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/app_paths.h"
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
  // The keyring has not answered yet: what each refused operation says. The
  // failures carry kVaultUnreadableCode.
  static constexpr const char* kKeyringSilentSaveMessage =
      "El llavero del sistema no responde: no se guardó la cuenta. Esperá a que arranque y volvé "
      "a guardar; las contraseñas guardadas no se perdieron.";
  static constexpr const char* kKeyringSilentDeleteMessage =
      "El llavero del sistema no responde: no se borró la cuenta. Esperá a que arranque y volvé "
      "a probar.";
  static constexpr const char* kKeyringSilentSwitchMessage =
      "El llavero del sistema no responde: las contraseñas siguen en el llavero y no se movieron. "
      "Esperá a que arranque y volvé a probar.";
  static constexpr const char* kVaultUnreadableCode = "vault-unreadable";

  // plainStore may be null: a memory store stands in for it. dataFolder names
  // this data folder's own vault in the keyring (keyringStore->scopedTo); none
  // keeps the vault in keyringStore itself, as older versions did.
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
  // password, an empty one removes it. Both are kept or neither changes. The
  // keyring refusing: KeychainFailure kKeyringWriteMessage; the keyring not
  // answering: KeychainFailure kKeyringSilentSaveMessage; any other error:
  // StorageFailure kSaveFailedMessage. (A vault not read: the code
  // kVaultUnreadableCode, the store's error as the cause.)
  platform::Task<Result<void>> save(SipAccountModel model,
                                    std::optional<std::string> password = std::nullopt);

  // Deletes the account's password (and its old-style entry) and its row;
  // both go or neither does. Any error: StorageFailure kDeleteFailedMessage;
  // while the keyring has not answered kKeyringSilentDeleteMessage, with the
  // code. ("delete" is a C++ keyword.)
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
  // the requested mode already in force writes nothing. When the new store
  // cannot be written nothing changes: towards the keyring KeychainFailure
  // kKeyringSwitchMessage, towards the file StorageFailure
  // kSwitchFailedMessage. A vault that was not read is not moved:
  // KeychainFailure kKeyringSilentSwitchMessage from the keyring, the
  // StorageFailure from the file, with the code.
  platform::Task<Result<void>> setPlainStorage(bool plain);

 private:
  using Vault = std::map<std::string, std::string>;

  AccountRepository(std::shared_ptr<SecretStore> keyringStore,
                    std::shared_ptr<SecretStore> plainStore, ModeReader readMode,
                    ModeWriter writeMode, std::optional<std::string> dataFolder);

  // Runs op after every vault operation asked before it.
  platform::Task<void> enqueue(std::function<platform::Task<void>()> op);
  static platform::Task<void> runAfter(platform::Task<void> previous,
                                       std::function<platform::Task<void>()> op);

  platform::Task<void> saveInTurn(SipAccountModel model, std::string password);
  platform::Task<void> removeInTurn(std::string id);
  platform::Task<void> switchInTurn(bool plain);
  platform::Task<void> migrateInTurn(std::string id, std::string password);

  platform::Task<void> loadVault();
  platform::Task<void> runVaultLoad();
  // The vault as read; throws the refusal (message per operation) when its
  // store has not answered.
  enum class Refused { save, remove, move };
  platform::Task<void> requireVault(Refused what);
  // Writes next as the vault into the store of the mode and, once it is
  // there, makes it the vault in memory.
  platform::Task<void> commit(Vault next);
  // Makes `store` hold exactly `vault` (no entry when it is empty), unless
  // the vault there cannot be decoded.
  platform::Task<void> storeVault(std::shared_ptr<SecretStore> store, Vault vault);
  // The vault becomes `next`, then `row` writes the account's row; a row that
  // cannot be written puts the vault back to `before` (a failed put-back is
  // logged as `undoTrouble`) and the row's error goes on.
  platform::Task<void> commitWithRow(Vault before, Vault next,
                                     std::function<platform::Task<void>()> row,
                                     std::string undoTrouble);
  // The keyring item older versions shared between folders, once this folder
  // holds its passwords in its own: deleted.
  platform::Task<void> dropSharedItem();
  platform::Task<void> removeLegacyEntry(std::string id);
  // Whether this data folder's table holds any line (readable or not).
  platform::Task<bool> hasStoredLines();

  // The store of a mode's vault, and the store of its old-style entries.
  std::shared_ptr<SecretStore> vaultStoreFor(bool plain) const;
  std::shared_ptr<SecretStore> legacyStoreFor(bool plain) const;
  // A stored file that could not be read, to the warnings when there are any,
  // else to the diagnostic log under "Error".
  void reportUnreadable(const std::string& file, const std::string& message,
                        const std::string& detail);
  platform::Task<std::vector<SipAccountModel>> loadReadable();
  void reportVaultUnreadable(bool plain, const std::string& detail);
  // Fails when store is a file whose vault is there but cannot be decoded.
  platform::Task<void> refuseToReplaceUndecodableVault(std::shared_ptr<SecretStore> store);
  // Deletes the vault from the store a switch left, unless refused as above.
  platform::Task<void> removeOldCopy(std::shared_ptr<SecretStore> oldStore);

  // The keyring without a folder: old-style entries, and the vault of older
  // versions. vaultKeyring_ is this folder's own vault (the same store when
  // there is no folder).
  std::shared_ptr<SecretStore> keyringStore_;
  std::shared_ptr<SecretStore> vaultKeyring_;
  std::shared_ptr<SecretStore> plainStore_;
  ModeReader readMode_;
  ModeWriter writeMode_;
  std::optional<platform::Task<bool>> mode_;
  // `set` of the model once the store of the mode has answered; none before.
  std::optional<Vault> vault_;
  std::optional<platform::Task<void>> loading_;
  // The vault was taken over from the shared item, which is still there.
  bool sharedItemLeft_ = false;
  bool vaultTroubleReported_ = false;
  std::exception_ptr vaultLoadError_;
  platform::Task<void> chain_ = platform::Task<void>::ready();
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
