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
      if (f.kind() == FailureKind::keychain) return f;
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
    ModeReader readMode, ModeWriter writeMode) {
  if (!keyringStore) throw std::invalid_argument("AccountRepository: no keyring store");
  return std::shared_ptr<AccountRepository>(new AccountRepository(
      std::move(keyringStore), std::move(plainStore), std::move(readMode), std::move(writeMode)));
}

AccountRepository::AccountRepository(std::shared_ptr<SecretStore> keyringStore,
                                     std::shared_ptr<SecretStore> plainStore, ModeReader readMode,
                                     ModeWriter writeMode)
    : keyringStore_(std::move(keyringStore)),
      plainStore_(plainStore ? std::move(plainStore) : std::make_shared<MemorySecretStore>()),
      readMode_(readMode ? std::move(readMode) : ModeReader(readPasswordStorageMode)),
      writeMode_(writeMode ? std::move(writeMode) : ModeWriter(writePasswordStorageMode)) {}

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
  return runGuarded(
      [self, model = std::move(model), password = std::move(password)] {
        return self->saveUnguarded(model, password);
      },
      keychainOrStorage(kSaveFailedMessage));
}

platform::Task<void> AccountRepository::saveUnguarded(SipAccountModel model,
                                                      std::optional<std::string> password) {
  auto keep = shared_from_this();
  co_await model.save();
  if (password) co_await writePassword(model.id(), std::move(password));
}

platform::Task<Result<void>> AccountRepository::remove(std::string id) {
  auto self = shared_from_this();
  return runGuarded([self, id = std::move(id)] { return self->removeUnguarded(id); },
                    storageFailure(kDeleteFailedMessage));
}

platform::Task<void> AccountRepository::removeUnguarded(std::string id) {
  auto keep = shared_from_this();
  co_await VelkiraData::remove(id, SipAccountModel::tablePolicy());
  co_await writePassword(id, std::nullopt);
}

// --- passwords --------------------------------------------------------------

platform::Task<std::optional<std::string>> AccountRepository::readPassword(std::string id) {
  auto keep = shared_from_this();
  std::optional<std::string> legacy;
  try {
    co_await loadVault();
    if (auto it = vault_.find(id); it != vault_.end()) co_return it->second;
    const bool plain = co_await plainStorage();
    legacy = co_await storeFor(plain).read(kLegacyPasswordKeyPrefix + id);
  } catch (...) {
    co_return std::nullopt;
  }
  if (legacy && !legacy->empty()) {
    std::exception_ptr error;
    try {
      co_await writePassword(id, legacy);
    } catch (...) {
      error = std::current_exception();
    }
    // The password is still the operator's: it is returned (and stays in the
    // vault in memory) even though it could not be moved.
    if (error) {
      logStoreTrouble("No se pudo pasar al almacén la contraseña antigua de la cuenta " + id,
                      error);
    }
  }
  co_return legacy;
}

platform::Task<void> AccountRepository::writePassword(std::string id,
                                                      std::optional<std::string> password) {
  auto keep = shared_from_this();
  // Refused before anything changes: such a text could never be stored.
  if (!isUtf8(id) || (password && !isUtf8(*password))) {
    throw SecretStoreError("La contraseña o la cuenta no son un texto UTF-8 válido");
  }
  co_await loadVault();
  if (!vaultRead_) changedUnread_.insert(id);
  if (password && !password->empty()) {
    vault_[id] = std::move(*password);
  } else {
    vault_.erase(id);
  }
  co_await persist();
  std::exception_ptr error;
  try {
    const bool plain = co_await plainStorage();
    co_await storeFor(plain).remove(kLegacyPasswordKeyPrefix + id);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    logStoreTrouble("No se pudo borrar la contraseña antigua de la cuenta " + id, error);
  }
}

platform::Task<void> AccountRepository::loadVault() {
  // A read that failed is tried again; one under way is joined.
  if (vaultLoaded_ && vaultLoaded_->isDone() && !vaultRead_) vaultLoaded_.reset();
  if (!vaultLoaded_) vaultLoaded_ = runVaultLoad();
  return *vaultLoaded_;
}

platform::Task<void> AccountRepository::runVaultLoad() {
  auto keep = shared_from_this();
  std::optional<std::string> text;
  std::exception_ptr error;
  const bool plain = co_await plainStorage();
  try {
    text = co_await storeFor(plain).read(kVaultKey);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // Said once; the next use asks the store again.
    if (!vaultTroubleReported_) {
      vaultTroubleReported_ = true;
      reportVaultUnreadable(
          plain, describeStoreTrouble("No se pudieron leer las contraseñas guardadas; se sigue sin "
                                      "ellas",
                                      error));
    }
    co_return;
  }
  vaultRead_ = true;
  if (!text) {
    changedUnread_.clear();
    co_return;
  }
  SecretMap decoded;
  if (!decodeSecretMap(*text, decoded)) {
    changedUnread_.clear();
    reportVaultUnreadable(plain,
                          "Las contraseñas guardadas no son un JSON válido; se sigue sin ellas");
    co_return;
  }
  // What was set or removed while the store could not be read wins.
  for (auto& [id, secret] : decoded) {
    if (!changedUnread_.count(id)) vault_[id] = std::move(secret);
  }
  changedUnread_.clear();
}

void AccountRepository::reportVaultUnreadable(bool plain, const std::string& detail) {
  const std::optional<std::string> file = storeFor(plain).filePath();
  if (!file) {
    logDiagnostic(kLogTag, detail);
    return;
  }
  reportUnreadable(*file,
                   "No se pudo leer el archivo de contraseñas " + *file +
                       ": las líneas que guardan ahí su contraseña no se registraron. El archivo "
                       "quedó sin cambios; revisalo o reemplazalo por una copia de respaldo.",
                   detail);
}

// --- the write chain ----------------------------------------------------------

void AccountRepository::appendToChain(const platform::Task<void>& link) {
  writeChain_ = settle(link);
}

platform::Task<void> AccountRepository::persist() {
  platform::Task<void> link = runPersist(writeChain_);
  appendToChain(link);
  return link;
}

platform::Task<void> AccountRepository::runPersist(platform::Task<void> previous) {
  auto keep = shared_from_this();
  co_await previous;
  // The map and the mode as they are now, changes made while waiting included.
  const bool plain = co_await plainStorage();
  std::shared_ptr<SecretStore> store = storePtrFor(plain);
  std::exception_ptr error;
  try {
    // The vault there is asked for first: written without it, the map in
    // memory would replace the passwords it holds.
    co_await loadVault();
    if (!vaultRead_) throw SecretStoreError("No se pudieron leer las contraseñas guardadas");
    co_await refuseToReplaceUnreadableVault(store);
    if (vault_.empty()) {
      co_await store->remove(kVaultKey);
    } else {
      co_await store->write(kVaultKey, vaultText());
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return;
  if (store == keyringStore_) {
    throw KeychainFailure(kKeyringWriteMessage, std::nullopt, FailureCause(error));
  }
  std::rethrow_exception(error);
}

platform::Task<void> AccountRepository::refuseToReplaceUnreadableVault(
    std::shared_ptr<SecretStore> store) {
  // A file's vault that could not be read is the operator's to mend: writing
  // the vault back, or deleting it, would replace it with what this run holds.
  // (The file store itself refuses every operation on a file that is not JSON.)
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
    co_await refuseToReplaceUnreadableVault(oldStore);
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
  return runGuarded([self, plain] { return self->switchUnguarded(plain); },
                    keychainOrStorage(kSwitchFailedMessage));
}

platform::Task<void> AccountRepository::switchUnguarded(bool plain) {
  auto keep = shared_from_this();
  auto current = plainStorage();
  if ((co_await current) == plain) co_return;
  // The switch waits for the persists queued so far and holds the chain while
  // it moves the vault, so that no later persist writes the store being left.
  platform::Task<void> link = runSwitch(writeChain_, plain);
  appendToChain(link);
  co_await link;
}

platform::Task<void> AccountRepository::runSwitch(platform::Task<void> previous, bool plain) {
  auto keep = shared_from_this();
  co_await previous;
  const bool current = co_await plainStorage();
  // Another switch queued before this one may already have done the work;
  // going on would delete the vault from the store it now lives in.
  if (current == plain) co_return;
  co_await loadVault();
  // A vault the old store would not give stays there: it is not ours to delete.
  const bool oldVaultRead = vaultRead_;
  std::shared_ptr<SecretStore> oldStore = storePtrFor(current);
  std::shared_ptr<SecretStore> newStore = storePtrFor(plain);

  const bool copied = !vault_.empty();
  if (copied) {
    std::exception_ptr error;
    try {
      co_await newStore->write(kVaultKey, vaultText());
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      if (!plain) throw KeychainFailure(kKeyringSwitchMessage, std::nullopt, FailureCause(error));
      std::rethrow_exception(error);
    }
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
    if (copied) {
      co_await removeQuietly(
          newStore, kVaultKey,
          "No se pudo retirar la copia de las contraseñas tras un cambio fallido");
    }
    std::rethrow_exception(modeError);
  }

  mode_ = platform::Task<bool>::ready(plain);
  // The new store holds the map now: it is the vault from here on.
  vaultRead_ = true;
  changedUnread_.clear();
  if (oldVaultRead) platform::detach(removeOldCopy(oldStore));
}

// --- helpers ----------------------------------------------------------------

std::shared_ptr<SecretStore> AccountRepository::storePtrFor(bool plain) const {
  return plain ? plainStore_ : keyringStore_;
}

SecretStore& AccountRepository::storeFor(bool plain) const {
  return *storePtrFor(plain);
}

std::string AccountRepository::vaultText() const {
  return secretMapJsonText(vault_);
}

}  // namespace tavrin
