#pragma once
// MemorySecretStore: secrets in a map for the life of the object. Stands in for
// the plain store where there is none; every operation finishes at once.
#include <map>
#include <optional>
#include <string>

#include "src/features/account/data/secret_store.h"

namespace tavrin {

class MemorySecretStore : public SecretStore {
 public:
  platform::Task<std::optional<std::string>> read(std::string key) override;
  platform::Task<void> write(std::string key, std::string value) override;
  platform::Task<void> remove(std::string key) override;

  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
};

}  // namespace tavrin
