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
//   (the shared item, without a folder): a folder copies from it the
//   passwords of its own lines that its own vault lacks, once, and marks its
//   own vault as taken over (kSharedTakenKey), so that what its operator
//   clears later does not come back from there. It never removes anything
//   from the shared item: another data folder (a trial restored from this
//   install's backup) may hold the same lines and still need them. A folder
//   with no lines takes nothing and changes nothing.
// - The file can be chosen while the keyring does not answer, or on a desktop
//   without any keyring: the file starts empty and the keyring's items are
//   left untouched. That copy left behind is remembered (in the file); when
//   the keyring answers (askKeyring), its passwords of lines that have none
//   in the file (and that the operator did not clear meanwhile) come into the
//   file, and the copy is removed from the keyring. No operation on the file
//   waits for the keyring: the copy is read outside the queue, and only its
//   merge into the file takes a turn.
// - Older versions kept one keyring entry per account, "sip_password_<id>".
//   Those are only read, as a fallback, and migrated into the vault.
// - Every write of the vault (of the file or of this folder's keyring item),
//   the removal of the keyring's copy once taken in, and the taken-over
//   marker run in the one queue of operations. A folder that moves from the
//   file to the keyring is marked as taken over: what its operator cleared
//   in the file never comes back from the shared item.
// - The folder keeps its own record of the lines whose passwords it keeps in
//   the keyring (its vault there, or the copy left there). With the keyring
//   off the bus, that record tells a keyring that is not running (yet) from
//   a desktop that has none: only a folder that keeps nothing there is told
//   there is no keyring.
// - The keyring's service is followed on the bus (its owner appearing,
//   changing or going): when it comes, the vault still to read, or the copy
//   still to take in, is asked for at once; when it goes, the state says so.
//   A question the keyring does not answer within kKeyringSilentAfterMs is
//   told as a keyring that does not answer.
// - What is true of the keyring (KeyringState) is published to one listener
//   at every change; the texts of its refusals are keyring_texts.h's.
// - Nothing here logs or reports a password or the vault's text.
//
// Always held by a shared_ptr (create()): pending operations keep it alive.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "src/features/account/data/secret_store.h"
#include "src/features/account/data/secret_store_error.h"
#include "src/features/account/domain/keyring_state.h"
#include "src/features/account/domain/keyring_texts.h"
#include "velkira/src/core/result.h"

namespace tavrin {

inline constexpr const char* kVaultKey = "sip_passwords";
inline constexpr const char* kLegacyPasswordKeyPrefix = "sip_password_";
// In the plain file: the keyring still holds a copy of the vault to take in,
// with the ids whose passwords the operator cleared since (a JSON list).
inline constexpr const char* kKeyringCopyKey = "sip_passwords_keyring_copy";
// In a folder's own keyring scope: its lines' passwords were taken over from
// the item shared by older versions, which it no longer reads.
inline constexpr const char* kSharedTakenKey = "sip_passwords_shared_taken";

class PasswordVault : public std::enable_shared_from_this<PasswordVault> {
 public:
  using ModeReader = std::function<platform::Task<bool>()>;
  using ModeWriter = std::function<platform::Task<void>(bool plain)>;
  // The ids of this data folder's lines; none when they cannot be read.
  using LineIds = std::function<platform::Task<std::optional<std::set<std::string>>>()>;
  // This folder's record of the lines whose passwords it keeps in the keyring.
  using KeptReader = std::function<platform::Task<std::set<std::string>>()>;
  using KeptWriter = std::function<platform::Task<void>(std::set<std::string>)>;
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
  // Told when the file was chosen while the keyring could not be read.
  static constexpr const char* kKeyringCopyPlace = "copia en el llavero del sistema";
  static constexpr const char* kKeyringCopyLeftMessage =
      "Las contraseñas que estaban en el llavero del sistema quedaron ahí, porque el llavero no "
      "responde: pasan solas al archivo (las de líneas que no tengan una) cuando responda, y se "
      "borran del llavero.";
  // Failures whose message says why the keyring could not be used (it did
  // not answer, is locked, or there is none); a screen shows the message as
  // the reason.
  static constexpr const char* kVaultUnreadableCode = "vault-unreadable";

  struct Options {
    // Names this data folder's own vault in the keyring (its canonical form
    // is used); none keeps the vault in the keyring store itself.
    std::optional<std::string> dataFolder;
    // The folder's lines, for the take-over of the shared item and the
    // keyring's copy; absent: no line is known, and nothing is taken.
    LineIds lineIds;
    // The folder's record of what it keeps in the keyring; absent: nothing
    // is recorded (a keyring off the bus reads as none at all).
    KeptReader readKept;
    KeptWriter writeKept;
  };

  // A question to the keyring unanswered for this long: it does not answer.
  static constexpr int kKeyringSilentAfterMs = 2000;

  // plainStore may be null: a memory store stands in for it.
  static std::shared_ptr<PasswordVault> create(std::shared_ptr<SecretStore> keyringStore,
                                               std::shared_ptr<SecretStore> plainStore,
                                               ModeReader readMode, ModeWriter writeMode,
                                               Options options);

  PasswordVault(const PasswordVault&) = delete;
  PasswordVault& operator=(const PasswordVault&) = delete;

  // Sets the account's password (an empty one clears it) and writes its row,
  // both or neither. Keyring refusing the write: KeychainFailure
  // kKeyringWriteRefused; not answering, locked or absent: KeychainFailure
  // keyringRefusal(save, …) with kVaultUnreadableCode; anything else
  // StorageFailure kSaveFailedMessage.
  platform::Task<Result<void>> put(std::string id, std::string password, RowWrite row);
  // Clears the account's password (and its old-style entry) and deletes its
  // row, both or neither. StorageFailure kDeleteFailedMessage, or
  // keyringRefusal(removal, …) with the code.
  platform::Task<Result<void>> forget(std::string id, RowWrite row);
  // The saved password, or none; never fails.
  platform::Task<std::optional<std::string>> read(std::string id);
  // Whether the vault's store has answered (asked again now when it has not;
  // in the file, the keyring is not asked).
  platform::Task<bool> readable();
  // Asks the keyring again where that may change anything: a vault still to
  // read from it, or (in the file) a copy still to take in. Never fails.
  platform::Task<void> askKeyring();
  // True while the vault lives in the plain file.
  platform::Task<bool> plain();
  // Moves the vault into the store of the requested mode and records it.
  // Towards the keyring, a keyring that cannot take it changes nothing:
  // KeychainFailure (kKeyringSwitchRefused, or keyringRefusal(switch…) with
  // the code). Towards the file, StorageFailure kSwitchFailedMessage.
  platform::Task<Result<void>> move(bool plain);

  // Where unreadable stored data and the keyring's copy are told.
  void tellWith(Tell tell) { tell_ = std::move(tell); }

  // What is true of the keyring now, and who hears of each change (one
  // listener; none removes it).
  const KeyringState& keyringState() const { return state_; }
  void onKeyringState(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  using Vault = std::map<std::string, std::string>;
  // What the keyring held of a copy still to take into the file.
  struct CopyRead {
    Vault copy;
    bool undecodable = false;
    std::set<std::string> mine;
  };

  PasswordVault(std::shared_ptr<SecretStore> keyringStore, std::shared_ptr<SecretStore> plainStore,
                ModeReader readMode, ModeWriter writeMode, Options options);

  platform::Task<void> enqueue(std::function<platform::Task<void>()> op);
  static platform::Task<void> runAfter(platform::Task<void> previous,
                                       std::function<platform::Task<void>()> op);

  // A save (a password, or none to clear it) or a removal, in its turn.
  platform::Task<void> changeInTurn(std::string id, std::optional<std::string> password,
                                    RowWrite row, VaultOperation operation);
  platform::Task<void> moveInTurn(bool plain);
  platform::Task<void> migrateInTurn(std::string id, std::string password);

  platform::Task<void> load();
  platform::Task<void> runLoad();
  // The passwords of this folder's lines in the shared item that `own`
  // lacks, added to it (copied: the shared item stays as it is). Whether the
  // folder's lines were known, so that the take-over can be marked.
  platform::Task<bool> takeFromShared(Vault& own);
  platform::Task<void> persistTakeOverInTurn();
  platform::Task<void> markTakenOver();
  platform::Task<void> requireVault(VaultOperation operation);
  [[noreturn]] void throwUnreadable(VaultOperation operation, bool plain);
  // Writes next into the store of the mode and, once it is there, makes it
  // the vault in memory. The operation names a keyring's refusal.
  platform::Task<void> commit(Vault next, VaultOperation operation);
  platform::Task<void> storeVault(std::shared_ptr<SecretStore> store, Vault vault);
  platform::Task<void> commitWithRow(Vault before, Vault next, RowWrite row,
                                     VaultOperation operation, std::string undoTrouble);
  platform::Task<void> removeLegacyEntry(std::string id);
  // The keyring's copy, in four steps: read from the keyring (outside the
  // queue), merged into the file (in turn), removed from the keyring
  // (outside the queue), its marker removed from the file (in turn).
  platform::Task<std::optional<CopyRead>> readKeyringCopy();
  platform::Task<void> mergeCopyInTurn(CopyRead read);
  platform::Task<bool> dropKeyringCopy(CopyRead read);
  platform::Task<void> unmarkCopyInTurn();
  // Merge, removal from the keyring and the marker's removal, in one turn.
  platform::Task<void> takeInReadCopyInTurn(CopyRead read);
  platform::Task<void> takeInKeyringCopy();
  // The same within a turn already running (the switch back to the keyring).
  platform::Task<void> takeInKeyringCopyInTurn();
  platform::Task<void> writeCopyMarker(std::set<std::string> cleared);
  void noteKeyringError(std::exception_ptr error);
  void noteKeyringAnswered();
  // The folder's record: read once (before the keyring is first asked), and
  // rewritten whenever what it keeps there changes.
  platform::Task<void> loadKept();
  void noteKept(std::set<std::string> ids);
  // Following the keyring's service on the bus.
  void startWatch();
  static platform::Task<void> watchService(std::weak_ptr<PasswordVault> weak,
                                           std::weak_ptr<SecretStore> store);
  void serviceOwnerChanged(bool present);
  platform::Task<void> keyringArrived();
  void setVault(std::optional<Vault> vault);
  void setCopy(std::optional<std::set<std::string>> cleared);
  // Tells the listener of a change of what is true (always, when changed).
  void publish(bool changed = false);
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
  std::optional<platform::Task<void>> takingIn_;
  // The keyring holds a copy to take in: the ids cleared since.
  std::optional<std::set<std::string>> keyringCopy_;
  // This folder's lines were copied from the shared item in this run and its
  // own item is not yet marked as taken over.
  bool takeOverPending_ = false;
  // Its own item is marked (or it has none to take over from).
  bool takenOver_ = false;
  bool copyTold_ = false;
  // The keyring answered in this run: gone from the bus, it is stopped.
  bool answeredOnce_ = false;
  bool watching_ = false;
  bool keptKnown_ = false;
  std::optional<platform::Task<void>> keptLoad_;
  platform::Timer silentAfter_;
  bool troubleReported_ = false;
  std::exception_ptr loadError_;
  platform::Task<void> chain_ = platform::Task<void>::ready();
  Tell tell_;
  KeyringState state_;
  std::function<void()> listener_;
};

}  // namespace tavrin
