/*
 * Turns each key operation into a fresh load of the map at path_, with nothing cached between
 * calls, so a file mended by hand is picked up by the next one.
 */
#include "src/features/account/data/file_secret_store.h"

#include <exception>
#include <utility>

#include "src/app_paths.h"
#include "src/features/account/data/secret_store_file_io.h"

namespace tavrin {

FileSecretStore::FileSecretStore(std::string path) : path_(std::move(path)) {}

platform::Task<std::optional<std::string>> FileSecretStore::read(std::string key) {
  using T = platform::Task<std::optional<std::string>>;
  try {
    const SecretMap entries = readSecretFile(path_);
    auto it = entries.find(key);
    return T::ready(it == entries.end() ? std::nullopt : std::optional<std::string>(it->second));
  } catch (...) {
    // The error travels inside the task, so the caller meets it at co_await, not at the call.
    return T::failed(std::current_exception());
  }
}

platform::Task<void> FileSecretStore::write(std::string key, std::string value) {
  try {
    SecretMap entries = readSecretFile(path_);
    // Replaces the value of a key already present; the other entries go back as just read.
    entries[std::move(key)] = std::move(value);
    writeSecretFile(path_, entries);
    return platform::Task<void>::ready();
  } catch (...) {
    return platform::Task<void>::failed(std::current_exception());
  }
}

platform::Task<void> FileSecretStore::remove(std::string key) {
  try {
    SecretMap entries = readSecretFile(path_);
    // A key that is not there counts as removed, and the file is not rewritten for it.
    if (entries.erase(key) > 0) writeSecretFile(path_, entries);
    return platform::Task<void>::ready();
  } catch (...) {
    return platform::Task<void>::failed(std::current_exception());
  }
}

std::shared_ptr<SecretStore> createFileSecretStore() {
  return std::make_shared<FileSecretStore>(appDataDir() + "/" + FileSecretStore::kFileName);
}

}  // namespace tavrin
