#pragma once
// SecretStoreError: what the secret stores throw. Its text is fixed wording
// (with, at most, the keyring's or the file system's own reason), never a
// stored value or a piece of the stored text.
#include <stdexcept>
#include <string>

namespace tavrin {

class SecretStoreError : public std::runtime_error {
 public:
  explicit SecretStoreError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tavrin
