#pragma once
// FileSecretStore: secrets in one plain JSON file that only its owner may read
// and write (mode 0600), for operators who chose not to use the keyring.
//
// Every operation reads the whole file first (leaving it the owner's alone, as
// an older version may have left it readable by others); a write or a delete
// that changes something writes the whole map back (see secret_store_file_io.h):
// an empty map deletes the file. A file that is not JSON fails every operation
// and is never written or deleted, until the operator mends or removes it. Operations run
// synchronously; their tasks are finished when they return.
#include <optional>
#include <string>

#include "src/features/account/data/secret_store.h"

namespace tavrin {

class FileSecretStore : public SecretStore {
 public:
  static constexpr const char* kFileName = "passwords.json";

  explicit FileSecretStore(std::string path);

  const std::string& path() const { return path_; }
  std::optional<std::string> filePath() const override { return path_; }

  platform::Task<std::optional<std::string>> read(std::string key) override;
  platform::Task<void> write(std::string key, std::string value) override;
  platform::Task<void> remove(std::string key) override;

 private:
  std::string path_;
};

}  // namespace tavrin
