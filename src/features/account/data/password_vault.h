#pragma once
// PasswordVault: the SIP passwords of one data folder, {account id: password},
// kept in one secret-store entry "sip_passwords" (deleted instead of being
// written as "{}") of the store the storage mode names: the keyring, or the
// plain file by the operator's choice.
//
// Its contract, as a model small enough to hold in one's head:
//
//   set    account id -> password: what the operator has set (a save with a
//          password sets it, or clears it when empty; a removal clears it)
//   where  keyring | file: the store that holds `set`
//
//   Every operation happens whole or not at all. When it succeeds, `set` and
//   `where` are as the operator asked and the stores hold `set` where the
//   next start looks for it. When it fails, nothing changed: not `set`, not
//   `where`, not a store, not the account's row.
//
// What follows from it:
// - The vault is known only once its store has answered (with it or without
//   one). Until then (a keyring that starts after the program) the passwords
//   read as none, readable() says so, and every operation that would write
//   the vault or remove a line is refused: it cannot know what it would write
//   over. The store is asked again at every use.
// - A password changes in memory only once its store has taken it. A save
//   writes the vault first and then the row; a row that cannot be written
//   puts the vault back. When the put-back fails too, the vault is read again
//   from its store at the next use: memory never claims what no store holds.
// - Operations (saves, removals, switches, the move of an old-style entry)
//   run one at a time, in the order asked, each over the vault and the mode
//   as the one before left them.
// - In the keyring each data folder keeps its own vault, an item named by the
//   folder's canonical path. Older versions kept one item for every folder
//   (the shared item, without a folder): a folder takes from it only the
//   passwords of its own lines that its own vault lacks, and removes from it
//   only its own lines' (rewriting it with the rest, deleting it once empty).
//   A folder with no lines takes nothing and changes nothing; a shared item
//   that cannot be decoded is never written over or deleted.
// - The file can be chosen while the keyring does not answer, or on a desktop
//   without any keyring: the file starts empty and the keyring's items are
//   left untouched. That copy left behind is remembered (in the file) and
//   told to the operator; the first time the keyring answers, its passwords
//   of lines that have none in the file (and that the operator did not clear
//   meanwhile) come into the file, and the copy is removed from the keyring.
// - Older versions kept one keyring entry per account, "sip_password_<id>".
//   Those are only read, as a fallback, and migrated into the vault.
// - Nothing here logs or reports a password or the vault's text.
//
// Always held by a shared_ptr (create()): pending operations keep it alive.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/async/task.h"
#include "src/features/account/data/secret_store.h"
#include "src/features/account/data/secret_store_error.h"
#include "velkira/src/core/result.h"

namespace tavrin {

inline constexpr const char* kVaultKey = "sip_passwords";
inline constexpr const char* kLegacyPasswordKeyPrefix = "sip_password_";
// In the plain file: the keyring still holds a copy of the vault to take in,
// with the ids whose passwords the operator cleared since (a JSON list).
inline constexpr const char* kKeyringCopyKey = "sip_passwords_keyring_copy";

class PasswordVault : public std::enable_shared_from_this<PasswordVault> {
 public:
  using ModeReader = std::function<platform::Task<bool>()>;
  using ModeWriter = std::function<platform::Task<void>(bool plain)>;
  // The ids of this data folder's lines; none when they cannot be read.
  using LineIds = std::function<platform::Task<std::optional<std::set<std::string>>>()>;
  // The account's row, written or deleted together with the password.
  using RowWrite = std::function<platform::Task<void>()>;
  // What the operator must be told: the place (a file, the keyring), the
  // message, and a detail for the diagnostic log.
  using Tell = std::function<void(const std::string& place, const std::string& message,
                                  const std::string& detail)>;

  static constexpr const char* kSaveFailedMessage = "No se pudo guardar la cuenta";
  static constexpr const char* kDeleteFailedMessage = "No se pudo borrar la cuenta";
  static constexpr const char* kSwitchFailedMessage =
      "No se pudo cambiar dónde se guardan las contraseñas";
  static constexpr const char* kKeyringWriteMessage =
      "El llavero del sistema no deja guardar la contraseña";
  static constexpr const char* kKeyringSwitchMessage = "El llavero del sistema no deja guardar";
  // The keyring does not answer (yet): what each refused operation says.
  static constexpr const char* kKeyringSilentSaveMessage =
      "El llavero del sistema no responde: no se guardó la cuenta. Esperá a que arranque y volvé "
      "a guardar; las contraseñas guardadas no se perdieron.";
  static constexpr const char* kKeyringSilentDeleteMessage =
      "El llavero del sistema no responde: no se borró la cuenta. Esperá a que arranque y volvé "
      "a probar.";
  static constexpr const char* kKeyringSilentSwitchMessage =
      "El llavero del sistema no responde: las contraseñas siguen en el archivo. Esperá a que "
      "arranque y volvé a probar.";
  // No Secret Service on this desktop at all.
  static constexpr const char* kNoKeyringSaveMessage =
      "No hay llavero del sistema en este escritorio: no se guardó la cuenta. Podés guardar las "
      "contraseñas sin cifrar en un archivo de esta computadora.";
  static constexpr const char* kNoKeyringDeleteMessage =
      "No hay llavero del sistema en este escritorio: no se borró la cuenta. Pasá las "
      "contraseñas a un archivo (Ajustes → Contraseñas SIP) y volvé a probar.";
  static constexpr const char* kNoKeyringSwitchMessage =
      "No hay llavero del sistema en este escritorio: las contraseñas siguen en el archivo.";
  // Told when the file was chosen while the keyring could not be read.
  static constexpr const char* kKeyringCopyPlace = "copia en el llavero del sistema";
  static constexpr const char* kKeyringCopyLeftMessage =
      "Las contraseñas que estaban en el llavero del sistema quedaron ahí, porque el llavero no "
      "responde: pasan solas al archivo (las de líneas que no tengan una) cuando responda, y se "
      "borran del llavero.";
  // Failures whose message says why the keyring could not be used (it did
  // not answer, or there is none); a screen shows the message as the reason.
  static constexpr const char* kVaultUnreadableCode = "vault-unreadable";

  struct Options {
    // Names this data folder's own vault in the keyring (its canonical form
    // is used); none keeps the vault in the keyring store itself.
    std::optional<std::string> dataFolder;
    // The folder's lines, for the take-over of the shared item and the
    // keyring's copy; absent: no line is known, and nothing is taken.
    LineIds lineIds;
    // Keep asking a keyring that holds a copy to take in (with a growing
    // pause) until it answers; off where a test drives every use.
    bool retryKeyringCopy = true;
  };

  // plainStore may be null: a memory store stands in for it.
  static std::shared_ptr<PasswordVault> create(std::shared_ptr<SecretStore> keyringStore,
                                               std::shared_ptr<SecretStore> plainStore,
                                               ModeReader readMode, ModeWriter writeMode,
                                               Options options);

  PasswordVault(const PasswordVault&) = delete;
  PasswordVault& operator=(const PasswordVault&) = delete;

  // Sets the account's password (an empty one clears it) and writes its row,
  // both or neither. Keyring refusing: KeychainFailure kKeyringWriteMessage;
  // not answering or absent: KeychainFailure kKeyringSilent/NoKeyring
  // SaveMessage with kVaultUnreadableCode; anything else StorageFailure
  // kSaveFailedMessage.
  platform::Task<Result<void>> put(std::string id, std::string password, RowWrite row);
  // Clears the account's password (and its old-style entry) and deletes its
  // row, both or neither. StorageFailure kDeleteFailedMessage, or the
  // silent/absent messages with the code.
  platform::Task<Result<void>> forget(std::string id, RowWrite row);
  // The saved password, or none; never fails.
  platform::Task<std::optional<std::string>> read(std::string id);
  // Whether the vault's store has answered (asked again now when it has not).
  platform::Task<bool> readable();
  // True while the vault lives in the plain file.
  platform::Task<bool> plain();
  // Moves the vault into the store of the requested mode and records it.
  // Towards the keyring, a keyring that cannot take it changes nothing:
  // KeychainFailure (kKeyringSwitchMessage, or the silent/absent message
  // with the code). Towards the file, StorageFailure kSwitchFailedMessage.
  platform::Task<Result<void>> move(bool plain);

  // Where unreadable stored data and the keyring's copy are told.
  void tellWith(Tell tell) { tell_ = std::move(tell); }

  // Whether the keyring has been found missing from this desktop (no Secret
  // Service at all) at its last use.
  bool keyringAbsent() const { return keyringAbsent_; }
  // Whether the keyring keeps a copy of the vault still to take into the file.
  bool keyringCopyLeft() const { return keyringCopy_.has_value(); }

 private:
  using Vault = std::map<std::string, std::string>;

  PasswordVault(std::shared_ptr<SecretStore> keyringStore, std::shared_ptr<SecretStore> plainStore,
                ModeReader readMode, ModeWriter writeMode, Options options);

  platform::Task<void> enqueue(std::function<platform::Task<void>()> op);
  static platform::Task<void> runAfter(platform::Task<void> previous,
                                       std::function<platform::Task<void>()> op);

  platform::Task<void> putInTurn(std::string id, std::string password, RowWrite row);
  platform::Task<void> forgetInTurn(std::string id, RowWrite row);
  platform::Task<void> moveInTurn(bool plain);
  platform::Task<void> migrateInTurn(std::string id, std::string password);

  platform::Task<void> load();
  platform::Task<void> runLoad();
  // The passwords of this folder's lines in the shared item that `own`
  // lacks, added to it; the ids found there are remembered to be removed.
  platform::Task<void> takeFromShared(Vault& own);
  enum class Refused { save, remove };
  platform::Task<void> requireVault(Refused what);
  [[noreturn]] void throwUnreadable(Refused what, bool plain);
  // Writes next into the store of the mode and, once it is there, makes it
  // the vault in memory.
  platform::Task<void> commit(Vault next);
  platform::Task<void> storeVault(std::shared_ptr<SecretStore> store, Vault vault);
  platform::Task<void> commitWithRow(Vault before, Vault next, RowWrite row,
                                     std::string undoTrouble);
  // Removes this folder's lines from the shared item, once its own vault
  // holds them.
  platform::Task<void> dropShared();
  platform::Task<void> removeLegacyEntry(std::string id);
  // The keyring's copy: taken into the file when the keyring answers.
  platform::Task<void> takeInKeyringCopy();
  platform::Task<void> writeCopyMarker(std::set<std::string> cleared);
  static platform::Task<void> retryKeyringCopy(std::weak_ptr<PasswordVault> weak);
  void noteKeyringError(std::exception_ptr error);
  // Tells the operator, once a run, that the keyring keeps a copy to take in.
  void tellCopyLeft();
  platform::Task<std::optional<std::set<std::string>>> lines();

  std::shared_ptr<SecretStore> vaultStoreFor(bool plain) const;
  std::shared_ptr<SecretStore> legacyStoreFor(bool plain) const;
  void tell(const std::string& place, const std::string& message, const std::string& detail);
  void reportUnreadable(bool plain, const std::string& detail);
  platform::Task<void> refuseToReplaceUndecodableVault(std::shared_ptr<SecretStore> store);
  platform::Task<void> removeOldCopy(std::shared_ptr<SecretStore> oldStore);

  std::shared_ptr<SecretStore> keyringStore_;
  std::shared_ptr<SecretStore> ownKeyring_;
  std::shared_ptr<SecretStore> plainStore_;
  ModeReader readMode_;
  ModeWriter writeMode_;
  Options options_;
  std::optional<platform::Task<bool>> mode_;
  std::optional<Vault> vault_;
  std::optional<platform::Task<void>> loading_;
  // Ids of this folder's lines still in the shared item (taken or superseded).
  std::set<std::string> sharedLeft_;
  // The keyring holds a copy to take in: the ids cleared since.
  std::optional<std::set<std::string>> keyringCopy_;
  bool copyRetrying_ = false;
  bool copyTold_ = false;
  bool keyringAbsent_ = false;
  SecretStoreReach lastKeyringReach_ = SecretStoreReach::refused;
  bool troubleReported_ = false;
  std::exception_ptr loadError_;
  platform::Task<void> chain_ = platform::Task<void>::ready();
  Tell tell_;
};

}  // namespace tavrin
