#pragma once
// SecretStore: named secrets (texts) in some store. All operations are
// asynchronous and report trouble by failing their task.
//
// Implementations: the system keyring (SecureSecretStore, SecretStore::platform()),
// the plain file "passwords.json" in the data directory (FileSecretStore,
// createFileSecretStore()) and a map in memory (MemorySecretStore).
//
// Whatever a store throws must never carry a stored value: its errors are
// logged and end up as the cause of failures shown to the operator.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The text stored under key, or none.
  virtual platform::Task<std::optional<std::string>> read(std::string key) = 0;
  // Stores value under key, replacing any earlier value.
  virtual platform::Task<void> write(std::string key, std::string value) = 0;
  // Removes key; a key that is not there is no error. ("delete" is a C++ keyword.)
  virtual platform::Task<void> remove(std::string key) = 0;

  // The file the secrets are kept in, for telling the operator which file
  // could not be read; none for stores that are not a file.
  virtual std::optional<std::string> filePath() const { return std::nullopt; }

  // The same store for one data folder: the secrets it keeps there are that
  // folder's own, apart from those kept without a folder and from other
  // folders'. Null: the store cannot tell folders apart.
  virtual std::shared_ptr<SecretStore> scopedTo(const std::string& folder) const {
    (void)folder;
    return nullptr;
  }

  // The owner asked for first, before any owner is known.
  static constexpr const char* kOwnerUnknown = "?";
  // The service behind the store, as the desktop's bus announces it:
  // completes with its owner (a bus name; empty while nothing owns it) as
  // soon as that differs from `owner`, at once when it already does. Fails
  // for a store that has no such service to follow (the default).
  virtual platform::Task<std::string> serviceOwnerOtherThan(std::string owner) {
    (void)owner;
    return platform::Task<std::string>::failed(
        std::make_exception_ptr(std::logic_error("este almacén no tiene servicio que seguir")));
  }

  // The desktop keyring, over the secret-storage plug-in of the program's view.
  static std::shared_ptr<SecretStore> platform();
};

// The plain store: "passwords.json" directly in appDataDir() (read at creation).
std::shared_ptr<SecretStore> createFileSecretStore();

// The keyring store, for the life of the process.
inline const platform::state::Provider<std::shared_ptr<SecretStore>> secretStoreProvider{
    "secretStoreProvider", [](platform::state::Ref&) { return SecretStore::platform(); }};

// The plain store, for the life of the process.
inline const platform::state::Provider<std::shared_ptr<SecretStore>> plainSecretStoreProvider{
    "plainSecretStoreProvider", [](platform::state::Ref&) { return createFileSecretStore(); }};

}  // namespace tavrin
