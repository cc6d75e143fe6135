/*
 * Serves the store's operations from one map and reports no errors of its own: a missing key reads
 * as none, and removing it still succeeds.
 */
#include "src/features/account/data/memory_secret_store.h"

namespace tavrin {

platform::Task<std::optional<std::string>> MemorySecretStore::read(std::string key) {
  auto it = entries_.find(key);
  return platform::Task<std::optional<std::string>>::ready(
      it == entries_.end() ? std::nullopt : std::optional<std::string>(it->second));
}

platform::Task<void> MemorySecretStore::write(std::string key, std::string value) {
  // A key already present gets the new value.
  entries_[std::move(key)] = std::move(value);
  return platform::Task<void>::ready();
}

platform::Task<void> MemorySecretStore::remove(std::string key) {
  entries_.erase(key);
  return platform::Task<void>::ready();
}

}  // namespace tavrin
