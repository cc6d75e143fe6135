#pragma once
// FileSecretStore: secrets in one plain JSON file that only its owner may read
// and write (mode 0600), for operators who chose not to use the keyring.
//
// Every operation reads the whole file first; a write or a delete that changes
// something writes the whole map back (see secret_store_file_io.h): an empty
// map deletes the file. A file that is not JSON fails every operation until it
// is removed. Operations run synchronously; their tasks are finished when they
// return.
#include <optional>
#include <string>

#include "src/features/account/data/secret_store.h"

namespace tavrin {

class FileSecretStore : public SecretStore {
 public:
  static constexpr const char* kFileName = "passwords.json";

  explicit FileSecretStore(std::string path);

  const std::string& path() const { return path_; }

  platform::Task<std::optional<std::string>> read(std::string key) override;
  platform::Task<void> write(std::string key, std::string value) override;
  platform::Task<void> remove(std::string key) override;

 private:
  std::string path_;
};

}  // namespace tavrin
