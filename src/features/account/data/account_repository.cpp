#include "src/features/account/data/account_repository.h"

#include <glib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/core/debug.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/data/secret_store_error.h"
#include "src/features/account/data/secret_store_file_io.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "velkira/src/data/drivers/sqlite_storage_driver.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {
namespace {

constexpr const char* kLogTag = "Error";

// A line about a store's trouble. Only our stores' own errors, whose text is
// fixed wording, add their reason; nothing else that was thrown is quoted.
std::string describeStoreTrouble(std::string line, std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const SecretStoreError& e) {
    line += " (" + std::string(e.what()) + ")";
  } catch (const Failure& f) {
    line += " (" + f.message() + ")";
  } catch (...) {
  }
  return line;
}

void logStoreTrouble(std::string line, std::exception_ptr error) {
  logDiagnostic(kLogTag, describeStoreTrouble(std::move(line), error));
}

// A KeychainFailure goes on unchanged; anything else becomes a StorageFailure.
FailureMapper keychainOrStorage(const char* message) {
  return [message](std::exception_ptr error) -> Failure {
    try {
      std::rethrow_exception(error);
    } catch (const Failure& f) {
      if (f.kind() == FailureKind::keychain ||
          f.code() == std::optional<std::string>(AccountRepository::kVaultUnreadableCode)) {
        return f;
      }
    } catch (...) {
    }
    return StorageFailure(message, std::nullopt, FailureCause(error));
  };
}

FailureMapper storageFailure(const char* message) {
  return [message](std::exception_ptr error) -> Failure {
    return StorageFailure(message, std::nullopt, FailureCause(error));
  };
}

platform::Task<bool> readModeSafely(AccountRepository::ModeReader reader) {
  try {
    co_return co_await reader();
  } catch (...) {
    co_return false;
  }
}

platform::Task<void> settle(platform::Task<void> link) {
  try {
    co_await link;
  } catch (...) {
    // Each caller hears of its own link's failure; the chain goes on.
  }
}

platform::Task<void> removeQuietly(std::shared_ptr<SecretStore> store, std::string key,
                                   std::string trouble) {
  std::exception_ptr error;
  try {
    co_await store->remove(std::move(key));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) logStoreTrouble(std::move(trouble), error);
}

void sortOldestFirst(std::vector<SipAccountModel>& models) {
  std::stable_sort(models.begin(), models.end(), [](const auto& a, const auto& b) {
    return a.createdAt().isBefore(b.createdAt());
  });
}

// The file that holds the accounts' table.
std::string accountsDatabasePath() {
  const StoragePolicy policy = SipAccountModel::tablePolicy();
  if (auto sqlite =
          std::dynamic_pointer_cast<SqliteStorageDriver>(VelkiraData::driverFor(policy))) {
    return sqlite->databasePath(sqlite->entityDatabaseName(policy));
  }
  return SipAccountModel::kDatabaseName;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ", ") + id;
  return out;
}

bool isUtf8(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

platform::Task<bool> readPasswordStorageMode() {
  const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(kPasswordStorageKey);
  if (!stored) co_return false;
  const auto it = stored->find("plain");
  co_return it != stored->end() && it->is_boolean() && it->get<bool>();
}

platform::Task<void> writePasswordStorageMode(bool plain) {
  VelkiraJson value = VelkiraJson::object();
  value["plain"] = plain;
  return VelkiraStorage::setJson(kPasswordStorageKey, std::move(value));
}

std::shared_ptr<AccountRepository> AccountRepository::create(
    std::shared_ptr<SecretStore> keyringStore, std::shared_ptr<SecretStore> plainStore,
    ModeReader readMode, ModeWriter writeMode, std::optional<std::string> dataFolder) {
  if (!keyringStore) throw std::invalid_argument("AccountRepository: no keyring store");
  return std::shared_ptr<AccountRepository>(
      new AccountRepository(std::move(keyringStore), std::move(plainStore), std::move(readMode),
                            std::move(writeMode), std::move(dataFolder)));
}

AccountRepository::AccountRepository(std::shared_ptr<SecretStore> keyringStore,
                                     std::shared_ptr<SecretStore> plainStore, ModeReader readMode,
                                     ModeWriter writeMode, std::optional<std::string> dataFolder)
    : keyringStore_(std::move(keyringStore)),
      plainStore_(plainStore ? std::move(plainStore) : std::make_shared<MemorySecretStore>()),
      readMode_(readMode ? std::move(readMode) : ModeReader(readPasswordStorageMode)),
      writeMode_(writeMode ? std::move(writeMode) : ModeWriter(writePasswordStorageMode)) {
  if (dataFolder) vaultKeyring_ = keyringStore_->scopedTo(*dataFolder);
  if (!vaultKeyring_) vaultKeyring_ = keyringStore_;
}

// --- accounts ---------------------------------------------------------------

platform::Task<Result<std::vector<SipAccountModel>>> AccountRepository::loadAll() {
  auto self = shared_from_this();
  return runGuarded([self] { return self->loadReadable(); }, storageFailure(kLoadFailedMessage));
}

platform::Task<std::vector<SipAccountModel>> AccountRepository::loadReadable() {
  auto keep = shared_from_this();
  std::optional<VelkiraReadableRows<SipAccountModel>> rows;
  std::exception_ptr error;
  try {
    rows = co_await VelkiraData::getAllReadable<SipAccountModel>(SipAccountModel::fromJson,
                                                                 SipAccountModel::tablePolicy());
  } catch (...) {
    error = std::current_exception();
  }
  const std::string file = accountsDatabasePath();
  if (error) {
    reportUnreadable(file,
                     "No se pudieron leer las líneas guardadas en " + file +
                         ": el programa arrancó sin ninguna. El archivo quedó sin cambios; "
                         "revisalo o reemplazalo por una copia de respaldo.",
                     "Cuentas: " + platform::describeException(error));
    std::rethrow_exception(error);
  }
  if (!rows->unreadableIds.empty()) {
    const std::size_t skipped = rows->unreadableIds.size();
    const std::string lines = skipped == 1 ? "Una línea guardada en " + file + " no se pudo leer"
                                           : std::to_string(skipped) + " líneas guardadas en " +
                                                 file + " no se pudieron leer";
    reportUnreadable(
        file,
        lines + " y no aparece" + (skipped == 1 ? "" : "n") +
            "; las demás se cargaron. El archivo quedó sin cambios.",
        "Cuentas: filas de " + std::string(SipAccountModel::kTableName) +
            " que no se pudieron leer y se dejaron como están: " + joined(rows->unreadableIds));
  }
  sortOldestFirst(rows->items);
  co_return std::move(rows->items);
}

void AccountRepository::reportUnreadableTo(std::weak_ptr<StartupWarningsNotifier> warnings) {
  warnings_ = std::move(warnings);
}

void AccountRepository::reportUnreadable(const std::string& file, const std::string& message,
                                         const std::string& detail) {
  auto warnings = warnings_.lock();
  if (warnings && warnings->mounted()) {
    warnings->reportUnreadableFile(file, message, detail);
  } else {
    logDiagnostic(kLogTag, message + " (" + detail + ")");
  }
}

platform::Task<Result<void>> AccountRepository::save(SipAccountModel model,
                                                     std::optional<std::string> password) {
  auto self = shared_from_this();
  if (!password) {
    // The row alone: the vault is not involved.
    return runGuarded([model = std::move(model)]() mutable { return model.save(); },
                      storageFailure(kSaveFailedMessage));
  }
  return runGuarded(
      [self, model = std::move(model), password = std::move(*password)] {
        return self->enqueue(
            [self, model, password] { return self->saveInTurn(model, password); });
      },
      keychainOrStorage(kSaveFailedMessage));
}

platform::Task<void> AccountRepository::saveInTurn(SipAccountModel model, std::string password) {
  auto keep = shared_from_this();
  // Refused before anything changes: such a text could never be stored.
  if (!isUtf8(model.id()) || !isUtf8(password)) {
    throw SecretStoreError("La contraseña o la cuenta no son un texto UTF-8 válido");
  }
  co_await requireVault(Refused::save);
  const Vault before = *vault_;
  Vault next = before;
  if (password.empty()) {
    next.erase(model.id());
  } else {
    next[model.id()] = password;
  }
  // Written even when unchanged: a store that cannot take it (a file whose
  // vault cannot be decoded) refuses the save rather than seem to keep it.
  auto saving = commitWithRow(
      before, std::move(next), [model]() -> platform::Task<void> { co_await model.save(); },
      "No se pudo volver atrás la contraseña de la cuenta " + model.id() +
          " tras no poder guardar la cuenta");
  co_await saving;
  co_await removeLegacyEntry(model.id());
}

platform::Task<Result<void>> AccountRepository::remove(std::string id) {
  auto self = shared_from_this();
  return runGuarded(
      [self, id = std::move(id)] {
        return self->enqueue([self, id] { return self->removeInTurn(id); });
      },
      [](std::exception_ptr error) -> Failure {
        try {
          std::rethrow_exception(error);
        } catch (const Failure& f) {
          if (f.code() == std::optional<std::string>(kVaultUnreadableCode)) {
            return StorageFailure(f.message(), f.code(), f.cause());
          }
        } catch (...) {
        }
        return StorageFailure(kDeleteFailedMessage, std::nullopt, FailureCause(error));
      });
}

platform::Task<void> AccountRepository::removeInTurn(std::string id) {
  auto keep = shared_from_this();
  co_await requireVault(Refused::remove);
  const Vault before = *vault_;
  Vault next = before;
  next.erase(id);
  auto removing = commitWithRow(
      before, std::move(next),
      [id]() -> platform::Task<void> {
        co_await VelkiraData::remove(id, SipAccountModel::tablePolicy());
      },
      "No se pudo volver atrás la contraseña de la cuenta " + id +
          " tras no poder borrar la cuenta");
  co_await removing;
  co_await removeLegacyEntry(id);
}

platform::Task<void> AccountRepository::commitWithRow(Vault before, Vault next,
                                                      std::function<platform::Task<void>()> row,
                                                      std::string undoTrouble) {
  auto keep = shared_from_this();
  auto committing = commit(std::move(next));
  co_await committing;
  std::exception_ptr rowError;
  try {
    auto writing = row();
    co_await writing;
  } catch (...) {
    rowError = std::current_exception();
  }
  if (!rowError) co_return;
  // Neither is kept: the password goes back to what it was.
  std::exception_ptr undoError;
  try {
    auto undoing = commit(std::move(before));
    co_await undoing;
  } catch (...) {
    undoError = std::current_exception();
  }
  if (undoError) logStoreTrouble(undoTrouble, undoError);
  std::rethrow_exception(rowError);
}

// --- passwords --------------------------------------------------------------

platform::Task<std::optional<std::string>> AccountRepository::readPassword(std::string id) {
  auto keep = shared_from_this();
  std::optional<std::string> legacy;
  try {
    co_await loadVault();
    if (!vault_) co_return std::nullopt;
    if (auto it = vault_->find(id); it != vault_->end()) co_return it->second;
    const bool plain = co_await plainStorage();
    legacy = co_await legacyStoreFor(plain)->read(kLegacyPasswordKeyPrefix + id);
  } catch (...) {
    co_return std::nullopt;
  }
  if (legacy && !legacy->empty()) {
    std::exception_ptr error;
    try {
      auto self = shared_from_this();
      std::string found = *legacy;
      // A named task: GCC 12 destroyed the temporaries of an awaited
      // expression twice (here the operation's function), a double free.
      auto moving = enqueue([self, id, found] { return self->migrateInTurn(id, found); });
      co_await moving;
    } catch (...) {
      error = std::current_exception();
    }
    // The password is still the operator's: it is returned even though it
    // could not be moved (the old-style entry stays, and is read again).
    if (error) {
      logStoreTrouble("No se pudo pasar al almacén la contraseña antigua de la cuenta " + id,
                      error);
    }
  }
  co_return legacy;
}

platform::Task<void> AccountRepository::migrateInTurn(std::string id, std::string password) {
  auto keep = shared_from_this();
  if (!isUtf8(id) || !isUtf8(password)) {
    throw SecretStoreError("La contraseña o la cuenta no son un texto UTF-8 válido");
  }
  co_await requireVault(Refused::save);
  // Set meanwhile by the operator: theirs wins, the old entry only goes.
  if (!vault_->count(id)) {
    Vault next = *vault_;
    next[id] = std::move(password);
    auto committing = commit(std::move(next));
    co_await committing;
  }
  co_await removeLegacyEntry(id);
}

platform::Task<bool> AccountRepository::vaultReadable() {
  auto keep = shared_from_this();
  co_await loadVault();
  co_return vault_.has_value();
}

platform::Task<void> AccountRepository::removeLegacyEntry(std::string id) {
  auto keep = shared_from_this();
  std::exception_ptr error;
  try {
    const bool plain = co_await plainStorage();
    co_await legacyStoreFor(plain)->remove(kLegacyPasswordKeyPrefix + id);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    logStoreTrouble("No se pudo borrar la contraseña antigua de la cuenta " + id, error);
  }
}

platform::Task<void> AccountRepository::loadVault() {
  // Known once read; a read under way is joined; one that failed is tried again.
  if (vault_) return platform::Task<void>::ready();
  if (!loading_ || loading_->isDone()) loading_ = runVaultLoad();
  return *loading_;
}

platform::Task<void> AccountRepository::runVaultLoad() {
  auto keep = shared_from_this();
  const bool plain = co_await plainStorage();
  std::shared_ptr<SecretStore> store = vaultStoreFor(plain);
  const bool ownKeyringItem = !plain && vaultKeyring_ != keyringStore_;
  std::optional<std::string> text;
  bool takenOver = false;
  std::exception_ptr error;
  try {
    text = co_await store->read(kVaultKey);
    if (!text && ownKeyringItem) {
      // No vault of this folder yet: the one older versions kept for every
      // folder becomes this folder's.
      text = co_await keyringStore_->read(kVaultKey);
      takenOver = text.has_value();
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    vaultLoadError_ = error;
    // Said once; the next use asks the store again.
    if (!vaultTroubleReported_) {
      vaultTroubleReported_ = true;
      reportVaultUnreadable(
          plain, describeStoreTrouble("No se pudieron leer las contraseñas guardadas", error));
    }
    co_return;
  }
  if (vault_) co_return;  // another load answered first
  Vault decoded;
  if (text && !decodeSecretMap(*text, decoded)) {
    decoded.clear();
    reportVaultUnreadable(plain,
                          "Las contraseñas guardadas no son un JSON válido; se sigue sin ellas");
  }
  vault_ = std::move(decoded);
  if (!takenOver) co_return;
  sharedItemLeft_ = true;
  // Copied into this folder's own item now, so that no other folder takes it
  // too; when the keyring will not take it yet, the next write does it.
  std::exception_ptr copyError;
  try {
    co_await vaultKeyring_->write(kVaultKey, secretMapJsonText(*vault_));
  } catch (...) {
    copyError = std::current_exception();
  }
  if (copyError) {
    logStoreTrouble("No se pudieron pasar las contraseñas al llavero de esta carpeta de datos",
                    copyError);
    co_return;
  }
  co_await dropSharedItem();
}

platform::Task<void> AccountRepository::dropSharedItem() {
  auto keep = shared_from_this();
  if (!sharedItemLeft_) co_return;
  std::exception_ptr error;
  try {
    co_await keyringStore_->remove(kVaultKey);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    logStoreTrouble("No se pudo borrar el llavero compartido de versiones anteriores", error);
    co_return;
  }
  sharedItemLeft_ = false;
}

platform::Task<void> AccountRepository::requireVault(Refused what) {
  auto keep = shared_from_this();
  co_await loadVault();
  if (vault_) co_return;
  const bool plain = co_await plainStorage();
  const std::string code = kVaultUnreadableCode;
  // The file's trouble was named when it was read (a startup warning); the
  // keyring's is said here, as it may well answer in a moment.
  switch (what) {
    case Refused::save:
      if (plain) throw StorageFailure(kSaveFailedMessage, code, FailureCause(vaultLoadError_));
      throw KeychainFailure(kKeyringSilentSaveMessage, code, FailureCause(vaultLoadError_));
    case Refused::remove:
      if (plain) throw StorageFailure(kDeleteFailedMessage, code, FailureCause(vaultLoadError_));
      throw KeychainFailure(kKeyringSilentDeleteMessage, code, FailureCause(vaultLoadError_));
    case Refused::move:
      if (plain) throw StorageFailure(kSwitchFailedMessage, code, FailureCause(vaultLoadError_));
      throw KeychainFailure(kKeyringSilentSwitchMessage, code, FailureCause(vaultLoadError_));
  }
}

void AccountRepository::reportVaultUnreadable(bool plain, const std::string& detail) {
  const std::optional<std::string> file = vaultStoreFor(plain)->filePath();
  if (!file) {
    // The keyring may well answer in a moment: the lines that wait for it
    // are the accounts' to tell of (AccountsNotifier::bootstrap).
    logDiagnostic(kLogTag, detail);
    return;
  }
  reportUnreadable(*file,
                   "No se pudo leer el archivo de contraseñas " + *file +
                       ": las líneas que guardan ahí su contraseña no se registraron. El archivo "
                       "quedó sin cambios; revisalo o reemplazalo por una copia de respaldo.",
                   detail);
}

// --- the vault's writes -------------------------------------------------------

platform::Task<void> AccountRepository::enqueue(std::function<platform::Task<void>()> op) {
  platform::Task<void> link = runAfter(chain_, std::move(op));
  chain_ = settle(link);
  return link;
}

platform::Task<void> AccountRepository::runAfter(platform::Task<void> previous,
                                                 std::function<platform::Task<void>()> op) {
  co_await previous;
  auto running = op();
  co_await running;
}

platform::Task<void> AccountRepository::commit(Vault next) {
  auto keep = shared_from_this();
  const bool plain = co_await plainStorage();
  std::shared_ptr<SecretStore> store = vaultStoreFor(plain);
  std::exception_ptr error;
  try {
    auto storing = storeVault(store, next);
    co_await storing;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (!plain) throw KeychainFailure(kKeyringWriteMessage, std::nullopt, FailureCause(error));
    std::rethrow_exception(error);
  }
  vault_ = std::move(next);
  if (!plain) co_await dropSharedItem();
}

platform::Task<void> AccountRepository::storeVault(std::shared_ptr<SecretStore> store,
                                                   Vault vault) {
  auto keep = shared_from_this();
  co_await refuseToReplaceUndecodableVault(store);
  // An empty vault is no entry at all, never "{}".
  if (vault.empty()) {
    co_await store->remove(kVaultKey);
  } else {
    co_await store->write(kVaultKey, secretMapJsonText(vault));
  }
}

platform::Task<void> AccountRepository::refuseToReplaceUndecodableVault(
    std::shared_ptr<SecretStore> store) {
  // A file's vault that could not be decoded is the operator's to mend:
  // writing the vault back, or deleting it, would replace it with what this
  // run holds. (The file store itself refuses every operation on a file that
  // is not JSON.)
  if (!store->filePath()) co_return;
  const std::optional<std::string> current = co_await store->read(kVaultKey);
  SecretMap decoded;
  if (current && !decodeSecretMap(*current, decoded)) {
    throw SecretStoreError(
        "Las contraseñas guardadas en el archivo no se pudieron leer; no se escriben para no "
        "perder lo que guardan");
  }
}

platform::Task<void> AccountRepository::removeOldCopy(std::shared_ptr<SecretStore> oldStore) {
  auto keep = shared_from_this();
  std::exception_ptr error;
  try {
    co_await refuseToReplaceUndecodableVault(oldStore);
    co_await oldStore->remove(kVaultKey);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) logStoreTrouble("No se pudo borrar la copia anterior de las contraseñas", error);
}

// --- the storage mode -------------------------------------------------------

platform::Task<bool> AccountRepository::plainStorage() {
  if (!mode_) mode_ = readModeSafely(readMode_);
  return *mode_;
}

platform::Task<Result<void>> AccountRepository::setPlainStorage(bool plain) {
  auto self = shared_from_this();
  return runGuarded(
      [self, plain] { return self->enqueue([self, plain] { return self->switchInTurn(plain); }); },
      keychainOrStorage(kSwitchFailedMessage));
}

platform::Task<void> AccountRepository::switchInTurn(bool plain) {
  auto keep = shared_from_this();
  const bool current = co_await plainStorage();
  if (current == plain) co_return;
  // A vault that was not read is not moved: what would go is not known, and
  // the store it lives in would later be written over. Only a data folder
  // without lines (a desktop with no keyring, on the first line's save) may
  // leave it unread: it has no password there to lose, and it is left as it is.
  co_await loadVault();
  const bool oldVaultRead = vault_.has_value();
  if (!oldVaultRead) {
    auto looking = hasStoredLines();
    const bool anyLine = co_await looking;
    if (anyLine) co_await requireVault(Refused::move);
    vault_ = Vault{};
  }
  std::shared_ptr<SecretStore> oldStore = vaultStoreFor(current);
  std::shared_ptr<SecretStore> newStore = vaultStoreFor(plain);

  // The new store is made to hold exactly the vault: an empty one removes
  // whatever an earlier run left there.
  std::exception_ptr error;
  try {
    auto storing = storeVault(newStore, *vault_);
    co_await storing;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (!oldVaultRead) vault_.reset();
    if (!plain) throw KeychainFailure(kKeyringSwitchMessage, std::nullopt, FailureCause(error));
    std::rethrow_exception(error);
  }

  std::exception_ptr modeError;
  try {
    co_await writeMode_(plain);
  } catch (...) {
    modeError = std::current_exception();
  }
  if (modeError) {
    // The mode stays; take back the copy rather than leave the passwords in
    // a store the operator did not end up choosing.
    if (!vault_->empty()) {
      co_await removeQuietly(
          newStore, kVaultKey,
          "No se pudo retirar la copia de las contraseñas tras un cambio fallido");
    }
    if (!oldVaultRead) vault_.reset();
    std::rethrow_exception(modeError);
  }

  mode_ = platform::Task<bool>::ready(plain);
  if (oldVaultRead) platform::detach(removeOldCopy(oldStore));
  // Whichever way it went, this folder's passwords are in a store of its own.
  platform::detach(dropSharedItem());
}

// --- helpers ----------------------------------------------------------------

platform::Task<bool> AccountRepository::hasStoredLines() {
  auto keep = shared_from_this();
  // A table that cannot be read counts as holding lines.
  bool any = true;
  try {
    auto rows = co_await VelkiraData::getAllReadable<SipAccountModel>(
        SipAccountModel::fromJson, SipAccountModel::tablePolicy());
    any = !rows.items.empty() || !rows.unreadableIds.empty();
  } catch (...) {
  }
  co_return any;
}

std::shared_ptr<SecretStore> AccountRepository::vaultStoreFor(bool plain) const {
  return plain ? plainStore_ : vaultKeyring_;
}

std::shared_ptr<SecretStore> AccountRepository::legacyStoreFor(bool plain) const {
  return plain ? plainStore_ : keyringStore_;
}

}  // namespace tavrin
