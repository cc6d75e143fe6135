#include "src/features/account/data/password_vault.h"

#include <glib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/plugins/secret_storage_plugin.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/data/secret_store_file_io.h"
#include "src/features/diagnostics/data/diagnostic_log.h"

namespace tavrin {
namespace {

constexpr const char* kVaultLogTag = "Error";

// A line about a store's trouble. Only our stores' own errors, whose text is
// fixed wording, add their reason; nothing else that was thrown is quoted.
std::string describeVaultTrouble(std::string line, std::exception_ptr error) {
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

void logVaultTrouble(std::string line, std::exception_ptr error) {
  logDiagnostic(kVaultLogTag, describeVaultTrouble(std::move(line), error));
}

// How far a store's error says it got: a refusal unless our store said more.
SecretStoreReach vaultReachOf(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const SecretStoreError& e) {
    return e.reach();
  } catch (...) {
  }
  return SecretStoreReach::refused;
}

bool isVaultUtf8(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

platform::Task<bool> readVaultModeSafely(PasswordVault::ModeReader reader) {
  try {
    co_return co_await reader();
  } catch (...) {
    co_return false;
  }
}

platform::Task<void> settleVaultLink(platform::Task<void> link) {
  try {
    co_await link;
  } catch (...) {
    // Each caller hears of its own link's failure; the chain goes on.
  }
}

// A Failure that already says what happened goes on unchanged; anything
// else becomes a StorageFailure with the operation's message.
FailureMapper keepVaultFailureOr(const char* message) {
  return [message](std::exception_ptr error) -> Failure {
    try {
      std::rethrow_exception(error);
    } catch (const Failure& f) {
      if (f.kind() == FailureKind::keychain ||
          f.code() == std::optional<std::string>(PasswordVault::kVaultUnreadableCode)) {
        return f;
      }
    } catch (...) {
    }
    return StorageFailure(message, std::nullopt, FailureCause(error));
  };
}

std::set<std::string> decodeVaultIdList(const std::optional<std::string>& text) {
  std::set<std::string> ids;
  if (!text) return ids;
  const auto parsed = nlohmann::json::parse(*text, nullptr, false);
  if (!parsed.is_array()) return ids;
  for (const auto& v : parsed) {
    if (v.is_string()) ids.insert(v.get<std::string>());
  }
  return ids;
}

std::string vaultIdListText(const std::set<std::string>& ids) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& id : ids) list.push_back(id);
  return list.dump();
}

KeyringReach keyringReachOf(SecretStoreReach reach) {
  switch (reach) {
    case SecretStoreReach::notAnswering:
      return KeyringReach::silent;
    case SecretStoreReach::absent:
      return KeyringReach::absent;
    case SecretStoreReach::refused:
      break;
  }
  return KeyringReach::refusing;
}

// A removal's failure: one that says why the keyring could not be used keeps
// its text (the removal's own); anything else is the removal's storage failure.
Failure removalFailureOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Failure& f) {
    if (f.code() == std::optional<std::string>(PasswordVault::kVaultUnreadableCode)) {
      return StorageFailure(f.message(), f.code(), f.cause());
    }
  } catch (...) {
  }
  return StorageFailure(PasswordVault::kDeleteFailedMessage, std::nullopt, FailureCause(error));
}

}  // namespace

std::shared_ptr<PasswordVault> PasswordVault::create(std::shared_ptr<SecretStore> keyringStore,
                                                     std::shared_ptr<SecretStore> plainStore,
                                                     ModeReader readMode, ModeWriter writeMode,
                                                     Options options) {
  if (!keyringStore) throw std::invalid_argument("PasswordVault: no keyring store");
  return std::shared_ptr<PasswordVault>(
      new PasswordVault(std::move(keyringStore), std::move(plainStore), std::move(readMode),
                        std::move(writeMode), std::move(options)));
}

PasswordVault::PasswordVault(std::shared_ptr<SecretStore> keyringStore,
                             std::shared_ptr<SecretStore> plainStore, ModeReader readMode,
                             ModeWriter writeMode, Options options)
    : keyringStore_(std::move(keyringStore)),
      plainStore_(plainStore ? std::move(plainStore) : std::make_shared<MemorySecretStore>()),
      readMode_(std::move(readMode)),
      writeMode_(std::move(writeMode)),
      options_(std::move(options)) {
  // Named as the plug-in compares folders, so that it finds this item under
  // any other spelling of the same path.
  if (options_.dataFolder) {
    ownKeyring_ = keyringStore_->scopedTo(
        platform::SecretStoragePlugin::canonicalFolder(*options_.dataFolder));
  }
  if (!ownKeyring_) {
    ownKeyring_ = keyringStore_;
    takenOver_ = true;  // no shared item apart from its own
  }
}

// --- the keyring's state ------------------------------------------------------

void PasswordVault::publish(bool changed) {
  KeyringState next = state_;
  next.vaultKnown = vault_.has_value();
  next.withPassword.clear();
  if (vault_) {
    for (const auto& [id, password] : *vault_) next.withPassword.insert(id);
  }
  next.copyWaiting = keyringCopy_.has_value();
  next.copyCleared = keyringCopy_.value_or(std::set<std::string>{});
  if (next == state_ && !changed) return;
  state_ = std::move(next);
  if (listener_) listener_();
}

void PasswordVault::setVault(std::optional<Vault> vault) {
  vault_ = std::move(vault);
  // In the keyring: what it holds now is what the folder keeps there.
  if (vault_ && state_.modeKnown && !state_.plain) {
    std::set<std::string> ids;
    for (const auto& [id, password] : *vault_) ids.insert(id);
    noteKept(std::move(ids));
  }
  publish();
}

void PasswordVault::setCopy(std::optional<std::set<std::string>> cleared) {
  keyringCopy_ = std::move(cleared);
  // In the file, the keyring keeps something only while its copy is there.
  if (!keyringCopy_ && state_.modeKnown && state_.plain) noteKept({});
  publish();
}

void PasswordVault::noteKept(std::set<std::string> ids) {
  if (keptKnown_ && state_.kept == ids) return;
  keptKnown_ = true;
  state_.kept = ids;
  if (!options_.writeKept) return;
  platform::detach([](KeptWriter writer, std::set<std::string> kept) -> platform::Task<void> {
    try {
      auto writing = writer(std::move(kept));
      co_await writing;
    } catch (...) {
      // The settings store keeps its own errors; the next change writes it again.
    }
  }(options_.writeKept, std::move(ids)));
}

platform::Task<void> PasswordVault::loadKept() {
  if (!keptLoad_) {
    keptLoad_ = [](std::weak_ptr<PasswordVault> weak, KeptReader reader) -> platform::Task<void> {
      std::set<std::string> kept;
      try {
        if (reader) {
          auto reading = reader();
          kept = co_await reading;
        }
      } catch (...) {
        kept.clear();
      }
      auto self = weak.lock();
      // What this run wrote meanwhile is newer than what was read.
      if (self && !self->keptKnown_) {
        self->keptKnown_ = true;
        self->state_.kept = std::move(kept);
      }
    }(weak_from_this(), options_.readKept);
  }
  return *keptLoad_;
}

void PasswordVault::noteKeyringError(std::exception_ptr error) {
  KeyringReach reach = keyringReachOf(vaultReachOf(error));
  // Off the bus: a keyring this folder keeps its passwords in (or that
  // answered in this run) is not running; only one it keeps nothing in is
  // told as no keyring at all.
  if (reach == KeyringReach::absent && (answeredOnce_ || !state_.kept.empty())) {
    reach = KeyringReach::stopped;
  }
  if (state_.reach == reach) return;
  state_.reach = reach;
  if (listener_) listener_();
}

void PasswordVault::noteKeyringAnswered() {
  answeredOnce_ = true;
  if (state_.reach == KeyringReach::answering) return;
  state_.reach = KeyringReach::answering;
  if (listener_) listener_();
}

// --- following the keyring's service ----------------------------------------

void PasswordVault::startWatch() {
  if (watching_) return;
  watching_ = true;
  platform::detach(watchService(weak_from_this(), keyringStore_));
}

// The store is held only while a wait is asked for, never across it: a store
// let go of (with its vault) then drops its pending wait, which ends this
// loop, instead of the suspended loop keeping the store, and so itself, alive.
platform::Task<void> PasswordVault::watchService(std::weak_ptr<PasswordVault> weak,
                                                 std::weak_ptr<SecretStore> weakStore) {
  std::string owner = SecretStore::kOwnerUnknown;
  for (;;) {
    std::string next;
    try {
      platform::Task<std::string> watching = [&] {
        auto store = weakStore.lock();
        if (!store) throw platform::Cancelled{};
        return store->serviceOwnerOtherThan(owner);
      }();
      next = co_await watching;
    } catch (...) {
      co_return;  // nothing to follow (or the program is closing)
    }
    owner = next;
    auto self = weak.lock();
    if (!self) co_return;
    self->serviceOwnerChanged(!next.empty());
  }
}

void PasswordVault::serviceOwnerChanged(bool present) {
  if (!present) {
    // Gone while it answered (killed, or restarted): not running now.
    if (state_.reach == KeyringReach::answering) {
      state_.reach = KeyringReach::stopped;
      if (listener_) listener_();
    }
    return;
  }
  platform::detach(keyringArrived());
}

platform::Task<void> PasswordVault::keyringArrived() {
  auto keep = shared_from_this();
  auto mode = plain();
  const bool isPlain = co_await mode;
  if (!isPlain && vault_) {
    // Known already: only whether it answers now is asked (nothing written).
    if (state_.reach == KeyringReach::answering) co_return;
    std::exception_ptr error;
    try {
      auto asking = ownKeyring_->read(kSharedTakenKey);
      (void)co_await asking;
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      noteKeyringError(error);
    } else {
      noteKeyringAnswered();
    }
    co_return;
  }
  // The vault still to read, or the copy still to take in.
  auto asking = askKeyring();
  co_await asking;
}

// --- operations ---------------------------------------------------------------

platform::Task<Result<void>> PasswordVault::put(std::string id, std::string password,
                                                RowWrite row) {
  auto self = shared_from_this();
  return runGuarded(
      [self, id = std::move(id), password = std::move(password), row = std::move(row)] {
        return self->enqueue([self, id, password, row] {
          return self->changeInTurn(id, password, row, VaultOperation::save);
        });
      },
      keepVaultFailureOr(kSaveFailedMessage));
}

platform::Task<Result<void>> PasswordVault::forget(std::string id, RowWrite row) {
  auto self = shared_from_this();
  return runGuarded(
      [self, id = std::move(id), row = std::move(row)] {
        return self->enqueue([self, id, row] {
          return self->changeInTurn(id, std::nullopt, row, VaultOperation::removal);
        });
      },
      removalFailureOf);
}

platform::Task<void> PasswordVault::changeInTurn(std::string id,
                                                 std::optional<std::string> password, RowWrite row,
                                                 VaultOperation operation) {
  auto keep = shared_from_this();
  // Refused before anything changes: such a text could never be stored.
  if (!isVaultUtf8(id) || (password && !isVaultUtf8(*password))) {
    throw SecretStoreError("La contraseña o la cuenta no son un texto UTF-8 válido");
  }
  auto loading = requireVault(operation);
  co_await loading;
  const Vault before = *vault_;
  Vault next = before;
  const bool clears = !password || password->empty();
  if (clears) {
    next.erase(id);
  } else {
    next[id] = *password;
  }
  // A password cleared (or a line removed) while the keyring holds a copy
  // must not come back from it: remembered before the vault changes.
  std::optional<std::set<std::string>> copyBefore = keyringCopy_;
  if (keyringCopy_ && clears && !keyringCopy_->count(id)) {
    std::set<std::string> cleared = *keyringCopy_;
    cleared.insert(id);
    auto marking = writeCopyMarker(cleared);
    co_await marking;
  }
  const std::string what =
      operation == VaultOperation::removal ? "borrar la cuenta" : "guardar la cuenta";
  std::exception_ptr error;
  try {
    // Written even when unchanged: a store that cannot take it (a file whose
    // vault cannot be decoded) refuses the operation rather than seem to keep it.
    auto committing = commitWithRow(
        before, std::move(next), std::move(row), operation,
        "No se pudo volver atrás la contraseña de la cuenta " + id + " tras no poder " + what);
    co_await committing;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (copyBefore != keyringCopy_ && copyBefore) {
      try {
        auto unmarking = writeCopyMarker(*copyBefore);
        co_await unmarking;
      } catch (...) {
      }
    }
    std::rethrow_exception(error);
  }
  auto legacy = removeLegacyEntry(id);
  co_await legacy;
}

platform::Task<void> PasswordVault::commitWithRow(Vault before, Vault next, RowWrite row,
                                                  VaultOperation operation,
                                                  std::string undoTrouble) {
  auto keep = shared_from_this();
  auto committing = commit(std::move(next), operation);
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
    auto undoing = commit(std::move(before), operation);
    co_await undoing;
  } catch (...) {
    undoError = std::current_exception();
  }
  if (undoError) {
    logVaultTrouble(undoTrouble, undoError);
    // What the store holds now is not known here: it is read again at the
    // next use rather than taken from memory.
    setVault(std::nullopt);
  }
  std::rethrow_exception(rowError);
}

platform::Task<std::optional<std::string>> PasswordVault::read(std::string id) {
  auto keep = shared_from_this();
  std::optional<std::string> legacy;
  try {
    auto loading = load();
    co_await loading;
    if (!vault_) co_return std::nullopt;
    if (auto it = vault_->find(id); it != vault_->end()) co_return it->second;
    auto mode = plain();
    const bool isPlain = co_await mode;
    auto reading = legacyStoreFor(isPlain)->read(kLegacyPasswordKeyPrefix + id);
    legacy = co_await reading;
  } catch (...) {
    co_return std::nullopt;
  }
  if (legacy && !legacy->empty()) {
    std::exception_ptr error;
    try {
      auto self = shared_from_this();
      std::string found = *legacy;
      auto moving = enqueue([self, id, found] { return self->migrateInTurn(id, found); });
      co_await moving;
    } catch (...) {
      error = std::current_exception();
    }
    // The password is still the operator's: it is returned even though it
    // could not be moved (the old-style entry stays, and is read again).
    if (error) {
      logVaultTrouble("No se pudo pasar al almacén la contraseña antigua de la cuenta " + id,
                      error);
    }
  }
  co_return legacy;
}

platform::Task<void> PasswordVault::migrateInTurn(std::string id, std::string password) {
  auto keep = shared_from_this();
  if (!isVaultUtf8(id) || !isVaultUtf8(password)) {
    throw SecretStoreError("La contraseña o la cuenta no son un texto UTF-8 válido");
  }
  auto loading = requireVault(VaultOperation::save);
  co_await loading;
  // Set meanwhile by the operator: theirs wins, the old entry only goes.
  if (!vault_->count(id)) {
    Vault next = *vault_;
    next[id] = std::move(password);
    auto committing = commit(std::move(next), VaultOperation::save);
    co_await committing;
  }
  auto legacy = removeLegacyEntry(id);
  co_await legacy;
}

platform::Task<bool> PasswordVault::readable() {
  auto keep = shared_from_this();
  auto loading = load();
  co_await loading;
  co_return vault_.has_value();
}

platform::Task<void> PasswordVault::askKeyring() {
  auto keep = shared_from_this();
  auto loading = load();
  co_await loading;
  auto mode = plain();
  const bool isPlain = co_await mode;
  if (!isPlain || !vault_ || !keyringCopy_) co_return;
  // One take-in at a time; a second ask joins it.
  if (!takingIn_ || takingIn_->isDone()) takingIn_ = takeInKeyringCopy();
  auto taking = *takingIn_;
  co_await taking;
}

platform::Task<void> PasswordVault::removeLegacyEntry(std::string id) {
  auto keep = shared_from_this();
  std::exception_ptr error;
  try {
    auto mode = plain();
    const bool isPlain = co_await mode;
    auto removing = legacyStoreFor(isPlain)->remove(kLegacyPasswordKeyPrefix + id);
    co_await removing;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    logVaultTrouble("No se pudo borrar la contraseña antigua de la cuenta " + id, error);
  }
}

// --- loading ------------------------------------------------------------------

platform::Task<void> PasswordVault::load() {
  startWatch();
  // Known once read; a read under way is joined; one that failed is tried again.
  if (vault_) return platform::Task<void>::ready();
  if (!loading_ || loading_->isDone()) loading_ = runLoad();
  return *loading_;
}

platform::Task<void> PasswordVault::runLoad() {
  auto keep = shared_from_this();
  auto mode = plain();
  const bool isPlain = co_await mode;
  std::shared_ptr<SecretStore> store = vaultStoreFor(isPlain);
  if (!isPlain) {
    // A keyring on the bus that does not answer is told as such within a
    // bound, not left as "not asked yet" for as long as it hangs.
    std::weak_ptr<PasswordVault> weak = weak_from_this();
    silentAfter_ = platform::Timer::once(kKeyringSilentAfterMs, [weak] {
      auto self = weak.lock();
      if (!self || self->vault_ || self->state_.reach == KeyringReach::silent) return;
      self->state_.reach = KeyringReach::silent;
      if (self->listener_) self->listener_();
    });
  }
  std::optional<std::string> text;
  std::optional<std::string> marker;
  Vault decoded;
  bool undecodable = false;
  bool took = false;
  std::exception_ptr error;
  try {
    auto reading = store->read(kVaultKey);
    text = co_await reading;
    if (text && !decodeSecretMap(*text, decoded)) {
      decoded.clear();
      undecodable = true;
    }
    if (isPlain) {
      auto markerReading = plainStore_->read(kKeyringCopyKey);
      marker = co_await markerReading;
    } else if (!takenOver_) {
      auto asking = ownKeyring_->read(kSharedTakenKey);
      const std::optional<std::string> taken = co_await asking;
      if (taken) {
        takenOver_ = true;
      } else {
        auto taking = takeFromShared(decoded);
        took = co_await taking;
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  silentAfter_.cancel();
  // What the folder keeps in the keyring matters only while the keyring
  // cannot be asked (or a copy is left there): read then, not at every start.
  if ((error && !isPlain) || marker) {
    auto recorded = loadKept();
    co_await recorded;
  }
  if (error) {
    loadError_ = error;
    if (!isPlain) noteKeyringError(error);
    // Said once; the next use asks the store again.
    if (!troubleReported_) {
      troubleReported_ = true;
      reportUnreadable(
          isPlain, describeVaultTrouble("No se pudieron leer las contraseñas guardadas", error));
    }
    co_return;
  }
  if (!isPlain) noteKeyringAnswered();
  if (vault_) co_return;  // another load answered first
  if (undecodable) {
    reportUnreadable(isPlain,
                     "Las contraseñas guardadas no son un JSON válido; se sigue sin ellas");
  }
  if (marker) keyringCopy_ = decodeVaultIdList(marker);
  setVault(std::move(decoded));
  if (!took) co_return;
  // Copied into this folder's own item, in turn with every other write of it.
  takeOverPending_ = true;
  auto self = shared_from_this();
  platform::detach(enqueue([self] { return self->persistTakeOverInTurn(); }));
}

platform::Task<void> PasswordVault::persistTakeOverInTurn() {
  auto keep = shared_from_this();
  if (!takeOverPending_ || !vault_) co_return;
  auto mode = plain();
  if (co_await mode) co_return;  // moved to the file meanwhile: it went with the vault
  std::exception_ptr error;
  try {
    auto committing = commit(*vault_, VaultOperation::save);
    co_await committing;
  } catch (...) {
    error = std::current_exception();
  }
  // When the keyring will not take it yet, the next write does it.
  if (error) {
    logVaultTrouble("No se pudieron pasar las contraseñas al llavero de esta carpeta de datos",
                    error);
  }
}

platform::Task<bool> PasswordVault::takeFromShared(Vault& own) {
  auto keep = shared_from_this();
  auto reading = keyringStore_->read(kVaultKey);
  const std::optional<std::string> text = co_await reading;
  auto listing = lines();
  const std::optional<std::set<std::string>> mine = co_await listing;
  // Lines not known (or none yet): nothing taken, nothing marked; asked
  // again at the next start.
  if (!mine || mine->empty()) co_return false;
  Vault shared;
  // One that cannot be decoded, or none, gives nothing.
  if (text) decodeSecretMap(*text, shared);
  for (const auto& [id, password] : shared) {
    // What this folder holds of its own was set later: it wins.
    if (mine->count(id) && !own.count(id)) own[id] = password;
  }
  co_return true;
}

platform::Task<void> PasswordVault::markTakenOver() {
  auto keep = shared_from_this();
  if (!takeOverPending_) co_return;
  auto writing = ownKeyring_->write(kSharedTakenKey, "1");
  co_await writing;
  takeOverPending_ = false;
  takenOver_ = true;
}

platform::Task<std::optional<std::set<std::string>>> PasswordVault::lines() {
  if (!options_.lineIds) co_return std::set<std::string>{};
  std::optional<std::set<std::string>> ids;
  try {
    auto listing = options_.lineIds();
    ids = co_await listing;
  } catch (...) {
    ids.reset();
  }
  co_return ids;
}

platform::Task<void> PasswordVault::requireVault(VaultOperation operation) {
  auto keep = shared_from_this();
  auto loading = load();
  co_await loading;
  auto mode = plain();
  const bool isPlain = co_await mode;
  if (!vault_) throwUnreadable(operation, isPlain);
}

void PasswordVault::throwUnreadable(VaultOperation operation, bool isPlain) {
  const std::string code = kVaultUnreadableCode;
  const FailureCause cause(loadError_);
  // The file's trouble was named when it was read (a startup warning); the
  // keyring's is said here, as it may well answer in a moment.
  if (isPlain) {
    throw StorageFailure(
        operation == VaultOperation::removal ? kDeleteFailedMessage : kSaveFailedMessage, code,
        cause);
  }
  throw KeychainFailure(keyringRefusal(operation, state_.reach), code, cause);
}

void PasswordVault::tell(const std::string& place, const std::string& message,
                         const std::string& detail) {
  if (tell_) {
    tell_(place, message, detail);
  } else {
    logDiagnostic(kVaultLogTag, message + " (" + detail + ")");
  }
}

void PasswordVault::reportUnreadable(bool isPlain, const std::string& detail) {
  const std::optional<std::string> file = vaultStoreFor(isPlain)->filePath();
  if (!file) {
    // The keyring may well answer in a moment: the lines that wait for it
    // are the accounts' to tell of.
    logDiagnostic(kVaultLogTag, detail);
    return;
  }
  tell(*file,
       "No se pudo leer el archivo de contraseñas " + *file +
           ": las líneas que guardan ahí su contraseña no se registraron. El archivo quedó sin "
           "cambios; revisalo o reemplazalo por una copia de respaldo.",
       detail);
}

// --- the keyring's copy ---------------------------------------------------------

platform::Task<void> PasswordVault::writeCopyMarker(std::set<std::string> cleared) {
  auto keep = shared_from_this();
  auto writing = plainStore_->write(kKeyringCopyKey, vaultIdListText(cleared));
  co_await writing;
  setCopy(std::move(cleared));
}

platform::Task<std::optional<PasswordVault::CopyRead>> PasswordVault::readKeyringCopy() {
  auto keep = shared_from_this();
  CopyRead read;
  std::exception_ptr error;
  try {
    auto reading = ownKeyring_->read(kVaultKey);
    const std::optional<std::string> text = co_await reading;
    read.undecodable = text && !decodeSecretMap(*text, read.copy);
    if (!takenOver_) {
      auto asking = ownKeyring_->read(kSharedTakenKey);
      const std::optional<std::string> taken = co_await asking;
      if (taken) {
        takenOver_ = true;
      } else {
        auto taking = takeFromShared(read.copy);
        if (co_await taking) takeOverPending_ = true;
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    noteKeyringError(error);
    if (vaultReachOf(error) == SecretStoreReach::notAnswering) tellCopyLeft();
    co_return std::nullopt;
  }
  noteKeyringAnswered();
  auto listing = lines();
  std::optional<std::set<std::string>> mine = co_await listing;
  if (!mine) co_return std::nullopt;  // tried again at the next ask
  read.mine = std::move(*mine);
  co_return read;
}

platform::Task<void> PasswordVault::mergeCopyInTurn(CopyRead read) {
  auto keep = shared_from_this();
  if (!keyringCopy_ || !vault_) co_return;
  auto mode = plain();
  if (!co_await mode) co_return;
  Vault next = *vault_;
  bool changed = false;
  for (const auto& [id, password] : read.copy) {
    if (!read.mine.count(id) || next.count(id) || keyringCopy_->count(id)) continue;
    next[id] = password;
    changed = true;
  }
  if (!changed) co_return;
  // A write of the file: its error is the file's, not the keyring's.
  auto committing = commit(std::move(next), VaultOperation::save);
  co_await committing;
}

platform::Task<bool> PasswordVault::dropKeyringCopy(CopyRead read) {
  auto keep = shared_from_this();
  std::exception_ptr error;
  try {
    // In the file now: the keyring's copy goes (one that cannot be decoded
    // stays, as it is).
    if (!read.undecodable) {
      auto removing = ownKeyring_->remove(kVaultKey);
      co_await removing;
    }
    auto marking = markTakenOver();
    co_await marking;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    noteKeyringError(error);
    co_return false;
  }
  co_return true;
}

platform::Task<void> PasswordVault::unmarkCopyInTurn() {
  auto keep = shared_from_this();
  if (!keyringCopy_) co_return;
  auto unmarking = plainStore_->remove(kKeyringCopyKey);
  co_await unmarking;
  setCopy(std::nullopt);
}

platform::Task<void> PasswordVault::takeInKeyringCopy() {
  auto self = shared_from_this();
  auto reading = readKeyringCopy();
  std::optional<CopyRead> read = co_await reading;
  if (!read) co_return;
  std::exception_ptr fileError;
  try {
    auto taking = enqueue([self, r = *read] { return self->takeInReadCopyInTurn(r); });
    co_await taking;
  } catch (...) {
    fileError = std::current_exception();
  }
  if (fileError) {
    // The file could not take them (or the marker could not go): the copy
    // stays where it is, and is taken in at the next ask.
    logVaultTrouble("No se pudieron pasar al archivo las contraseñas del llavero del sistema",
                    fileError);
  }
}

platform::Task<void> PasswordVault::takeInReadCopyInTurn(CopyRead read) {
  auto keep = shared_from_this();
  // Taken in meanwhile (a switch back to the keyring), or no longer in the file.
  if (!keyringCopy_ || !vault_) co_return;
  auto mode = plain();
  if (!co_await mode) co_return;
  auto merging = mergeCopyInTurn(read);
  co_await merging;  // the file's error goes on as it is
  auto dropping = dropKeyringCopy(read);
  if (!co_await dropping) co_return;
  auto unmarking = unmarkCopyInTurn();
  co_await unmarking;
}

platform::Task<void> PasswordVault::takeInKeyringCopyInTurn() {
  auto keep = shared_from_this();
  auto reading = readKeyringCopy();
  std::optional<CopyRead> read = co_await reading;
  if (!read) co_return;
  auto taking = takeInReadCopyInTurn(*read);
  co_await taking;
}

void PasswordVault::tellCopyLeft() {
  if (copyTold_) return;
  copyTold_ = true;
  tell(kKeyringCopyPlace, kKeyringCopyLeftMessage,
       "Contraseñas: queda una copia en el llavero del sistema para pasar al archivo");
}

// --- the vault's writes -------------------------------------------------------

platform::Task<void> PasswordVault::enqueue(std::function<platform::Task<void>()> op) {
  platform::Task<void> link = runAfter(chain_, std::move(op));
  chain_ = settleVaultLink(link);
  return link;
}

platform::Task<void> PasswordVault::runAfter(platform::Task<void> previous,
                                             std::function<platform::Task<void>()> op) {
  co_await previous;
  auto running = op();
  co_await running;
}

platform::Task<void> PasswordVault::commit(Vault next, VaultOperation operation) {
  auto keep = shared_from_this();
  auto mode = plain();
  const bool isPlain = co_await mode;
  std::shared_ptr<SecretStore> store = vaultStoreFor(isPlain);
  std::exception_ptr error;
  try {
    auto storing = storeVault(store, next);
    co_await storing;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (isPlain) std::rethrow_exception(error);
    noteKeyringError(error);
    const KeyringReach reach = state_.reach;
    if (reach == KeyringReach::refusing) {
      throw KeychainFailure(operation == VaultOperation::switchToKeyring ? kKeyringSwitchRefused
                                                                         : kKeyringWriteRefused,
                            std::nullopt, FailureCause(error));
    }
    // It went away (or there is none): told as such, not as a refusal.
    throw KeychainFailure(keyringRefusal(operation, reach), std::string(kVaultUnreadableCode),
                          FailureCause(error));
  }
  if (!isPlain) {
    noteKeyringAnswered();
    // Its own item holds this folder's lines now: the shared item is not
    // read for them again. When that cannot be noted yet, the next write does.
    std::exception_ptr markError;
    try {
      auto marking = markTakenOver();
      co_await marking;
    } catch (...) {
      markError = std::current_exception();
    }
    if (markError)
      logVaultTrouble("No se pudo anotar que esta carpeta ya tomó sus contraseñas", markError);
  }
  setVault(std::move(next));
}

platform::Task<void> PasswordVault::storeVault(std::shared_ptr<SecretStore> store, Vault vault) {
  auto keep = shared_from_this();
  auto refusing = refuseToReplaceUndecodableVault(store);
  co_await refusing;
  // An empty vault is no entry at all, never "{}".
  if (vault.empty()) {
    auto removing = store->remove(kVaultKey);
    co_await removing;
  } else {
    auto writing = store->write(kVaultKey, secretMapJsonText(vault));
    co_await writing;
  }
}

platform::Task<void> PasswordVault::refuseToReplaceUndecodableVault(
    std::shared_ptr<SecretStore> store) {
  // A file's vault that could not be decoded is the operator's to mend:
  // writing the vault back, or deleting it, would replace it with what this
  // run holds.
  if (!store->filePath()) co_return;
  auto reading = store->read(kVaultKey);
  const std::optional<std::string> current = co_await reading;
  SecretMap decoded;
  if (current && !decodeSecretMap(*current, decoded)) {
    throw SecretStoreError(
        "Las contraseñas guardadas en el archivo no se pudieron leer; no se escriben para no "
        "perder lo que guardan");
  }
}

platform::Task<void> PasswordVault::removeOldCopy(std::shared_ptr<SecretStore> oldStore) {
  auto keep = shared_from_this();
  std::exception_ptr error;
  try {
    auto refusing = refuseToReplaceUndecodableVault(oldStore);
    co_await refusing;
    auto removing = oldStore->remove(kVaultKey);
    co_await removing;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) logVaultTrouble("No se pudo borrar la copia anterior de las contraseñas", error);
}

// --- the storage mode -------------------------------------------------------

platform::Task<bool> PasswordVault::plain() {
  if (!mode_) {
    mode_ = [](std::weak_ptr<PasswordVault> weak, ModeReader reader) -> platform::Task<bool> {
      auto reading = readVaultModeSafely(std::move(reader));
      const bool isPlain = co_await reading;
      if (auto self = weak.lock()) {
        self->state_.modeKnown = true;
        self->state_.plain = isPlain;
        if (self->listener_) self->listener_();
      }
      co_return isPlain;
    }(weak_from_this(), readMode_);
  }
  return *mode_;
}

platform::Task<Result<void>> PasswordVault::move(bool toPlain) {
  auto self = shared_from_this();
  return runGuarded(
      [self, toPlain] {
        return self->enqueue([self, toPlain] { return self->moveInTurn(toPlain); });
      },
      keepVaultFailureOr(kSwitchFailedMessage));
}

platform::Task<void> PasswordVault::moveInTurn(bool toPlain) {
  auto keep = shared_from_this();
  auto mode = plain();
  const bool current = co_await mode;
  if (current == toPlain) co_return;
  auto loading = load();
  co_await loading;

  if (toPlain) {
    std::shared_ptr<SecretStore> oldStore = ownKeyring_;
    const bool oldRead = vault_.has_value();
    // A keyring that cannot be read keeps what it holds, untouched: the file
    // starts empty, and the copy left there is remembered, to come into the
    // file when the keyring answers.
    const Vault moving = oldRead ? *vault_ : Vault{};
    if (!oldRead) {
      auto marking = plainStore_->write(kKeyringCopyKey, vaultIdListText({}));
      co_await marking;
    }
    std::exception_ptr error;
    try {
      auto storing = storeVault(plainStore_, moving);
      co_await storing;
      co_await writeMode_(true);
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      if (!moving.empty()) {
        try {
          auto undo = plainStore_->remove(kVaultKey);
          co_await undo;
        } catch (...) {
        }
      }
      if (!oldRead) {
        try {
          auto unmarking = plainStore_->remove(kKeyringCopyKey);
          co_await unmarking;
        } catch (...) {
        }
      }
      std::rethrow_exception(error);
    }
    mode_ = platform::Task<bool>::ready(true);
    state_.plain = true;
    state_.modeKnown = true;
    vault_ = moving;
    if (oldRead) {
      // The keyring's copy goes now; when it cannot (it just went away), it
      // is remembered and goes once the keyring answers.
      std::exception_ptr removeError;
      try {
        auto refusing = refuseToReplaceUndecodableVault(oldStore);
        co_await refusing;
        auto removing = oldStore->remove(kVaultKey);
        co_await removing;
      } catch (...) {
        removeError = std::current_exception();
      }
      if (!removeError) {
        noteKept({});
        try {
          auto marking = markTakenOver();
          co_await marking;
        } catch (...) {
          // Marked at the next write of its own item.
        }
      }
      if (removeError) {
        noteKeyringError(removeError);
        logVaultTrouble("No se pudo borrar la copia de las contraseñas del llavero", removeError);
        try {
          auto marking = writeCopyMarker({});
          co_await marking;
        } catch (...) {
        }
      }
    } else {
      keyringCopy_ = std::set<std::string>{};
    }
    publish(true);
    // On a desktop without any keyring there is no copy to speak of.
    if (keyringCopy_ && state_.reach != KeyringReach::absent) tellCopyLeft();
    co_return;
  }

  // Towards the keyring: the file's vault must be known, and a copy the
  // keyring still holds taken in first.
  if (!vault_) {
    throw StorageFailure(kSwitchFailedMessage, std::string(kVaultUnreadableCode),
                         FailureCause(loadError_));
  }
  if (keyringCopy_) {
    auto taking = takeInKeyringCopyInTurn();
    co_await taking;
    // Not taken in: writing the keyring now would replace what it holds.
    if (keyringCopy_) {
      throw KeychainFailure(keyringRefusal(VaultOperation::switchToKeyring, state_.reach),
                            std::string(kVaultUnreadableCode));
    }
  }
  std::exception_ptr error;
  try {
    auto storing = storeVault(ownKeyring_, *vault_);
    co_await storing;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    noteKeyringError(error);
    const KeyringReach reach = state_.reach;
    if (reach == KeyringReach::refusing) {
      throw KeychainFailure(kKeyringSwitchRefused, std::nullopt, FailureCause(error));
    }
    throw KeychainFailure(keyringRefusal(VaultOperation::switchToKeyring, reach),
                          std::string(kVaultUnreadableCode), FailureCause(error));
  }
  std::exception_ptr modeError;
  try {
    co_await writeMode_(false);
  } catch (...) {
    modeError = std::current_exception();
  }
  if (modeError) {
    // The mode stays; take back the copy rather than leave the passwords in
    // a store the operator did not end up choosing.
    if (!vault_->empty()) {
      try {
        auto undo = ownKeyring_->remove(kVaultKey);
        co_await undo;
      } catch (...) {
      }
    }
    std::rethrow_exception(modeError);
  }
  mode_ = platform::Task<bool>::ready(false);
  state_.plain = false;
  state_.modeKnown = true;
  state_.reach = KeyringReach::answering;
  answeredOnce_ = true;
  {
    std::set<std::string> ids;
    for (const auto& [id, password] : *vault_) ids.insert(id);
    noteKept(std::move(ids));
  }
  publish(true);
  // Its own item holds the folder's lines now, as the file had them: the
  // shared item of older versions must never bring back what the operator
  // cleared in the file.
  if (!takenOver_) takeOverPending_ = true;
  try {
    auto marking = markTakenOver();
    co_await marking;
  } catch (...) {
    // Marked at the next write of its own item.
  }
  // The file's copy goes in its own turn, before any later write of the file.
  auto self = shared_from_this();
  platform::detach(enqueue([self] { return self->removeOldCopy(self->plainStore_); }));
}

// --- helpers ----------------------------------------------------------------

std::shared_ptr<SecretStore> PasswordVault::vaultStoreFor(bool isPlain) const {
  return isPlain ? plainStore_ : ownKeyring_;
}

std::shared_ptr<SecretStore> PasswordVault::legacyStoreFor(bool isPlain) const {
  return isPlain ? plainStore_ : keyringStore_;
}

}  // namespace tavrin
