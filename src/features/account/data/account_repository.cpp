#include "src/features/account/data/account_repository.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/core/debug.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "velkira/src/data/drivers/sqlite_storage_driver.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/storage/velkira_storage.h"
#include "velkira/src/storage/velkira_write_cause.h"

namespace tavrin {
namespace {

constexpr const char* kLogTag = "Error";

FailureMapper storageFailure(const char* message) {
  return [message](std::exception_ptr error) -> Failure {
    return StorageFailure(message, std::nullopt, FailureCause(error));
  };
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

// The ids of the folder's lines, readable or not; none when the table
// cannot be read at all.
platform::Task<std::optional<std::set<std::string>>> storedLineIds() {
  std::optional<std::set<std::string>> ids;
  try {
    auto rows = co_await VelkiraData::getAllReadable<SipAccountModel>(
        SipAccountModel::fromJson, SipAccountModel::tablePolicy());
    ids.emplace();
    for (const auto& m : rows.items) ids->insert(m.id());
    for (const auto& id : rows.unreadableIds) ids->insert(id);
  } catch (...) {
    ids.reset();
  }
  co_return ids;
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

platform::Task<std::set<std::string>> readKeyringKeptLines() {
  std::set<std::string> ids;
  const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(kPasswordKeyringKey);
  if (!stored || !stored->is_object()) co_return ids;
  const auto it = stored->find("lines");
  if (it == stored->end() || !it->is_array()) co_return ids;
  for (const auto& v : *it) {
    if (v.is_string()) ids.insert(v.get<std::string>());
  }
  co_return ids;
}

platform::Task<void> writeKeyringKeptLines(std::set<std::string> ids) {
  VelkiraJson value = VelkiraJson::object();
  VelkiraJson lines = VelkiraJson::array();
  for (const auto& id : ids) lines.push_back(id);
  value["lines"] = std::move(lines);
  return VelkiraStorage::setJson(kPasswordKeyringKey, std::move(value));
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
                                     ModeWriter writeMode, std::optional<std::string> dataFolder) {
  PasswordVault::Options options;
  options.dataFolder = std::move(dataFolder);
  options.lineIds = storedLineIds;
  options.readKept = readKeyringKeptLines;
  options.writeKept = writeKeyringKeptLines;
  vault_ = PasswordVault::create(
      std::move(keyringStore), std::move(plainStore),
      readMode ? std::move(readMode) : ModeReader(readPasswordStorageMode),
      writeMode ? std::move(writeMode) : ModeWriter(writePasswordStorageMode), std::move(options));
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
  warnings_ = warnings;
  std::weak_ptr<AccountRepository> weak = weak_from_this();
  vault_->tellWith(
      [weak](const std::string& place, const std::string& message, const std::string& detail) {
        if (auto self = weak.lock()) {
          self->reportUnreadable(place, message, detail);
        } else {
          logDiagnostic(kLogTag, message + " (" + detail + ")");
        }
      });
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
  auto keep = shared_from_this();
  platform::Task<Result<void>> saving =
      password ? vault_->put(model.id(), std::move(*password),
                             [model]() -> platform::Task<void> { co_await model.save(); })
               // The row alone: the vault is not involved.
               : runGuarded([model]() mutable { return model.save(); },
                            storageFailure(PasswordVault::kSaveFailedMessage));
  Result<void> result = co_await saving;
  const Failure* failure = result.failure();
  if (!failure || failure->kind() != FailureKind::storage) co_return result;
  // A row the folder refused: the message says why, once.
  const std::string message =
      velkiraWriteFailureMessage(failure->message(), failure->cause().error());
  if (message == failure->message()) co_return result;
  co_return Result<void>::err(StorageFailure(message, failure->code(), failure->cause()));
}

platform::Task<Result<void>> AccountRepository::remove(std::string id) {
  std::string key = id;
  return vault_->forget(std::move(key), [id]() -> platform::Task<void> {
    co_await VelkiraData::remove(id, SipAccountModel::tablePolicy());
  });
}

platform::Task<std::optional<std::string>> AccountRepository::readPassword(std::string id) {
  return vault_->read(std::move(id));
}

platform::Task<bool> AccountRepository::vaultReadable() {
  return vault_->readable();
}

platform::Task<bool> AccountRepository::plainStorage() {
  return vault_->plain();
}

platform::Task<Result<void>> AccountRepository::setPlainStorage(bool plain) {
  return vault_->move(plain);
}

}  // namespace tavrin
