#pragma once
// SecretStoreError: what the secret stores throw. Its text is fixed wording
// (with, at most, the keyring's or the file system's own reason), never a
// stored value or a piece of the stored text.
//
// Its reach tells a store that refused (a locked keyring, a file that cannot
// be written) from one that did not answer at all (a keyring that is not
// running yet, or went away) and from a desktop that has no keyring at all:
// the operator is told each in its own words.
#include <stdexcept>
#include <string>

namespace tavrin {

enum class SecretStoreReach { refused, notAnswering, absent };

class SecretStoreError : public std::runtime_error {
 public:
  explicit SecretStoreError(const std::string& message,
                            SecretStoreReach reach = SecretStoreReach::refused)
      : std::runtime_error(message), reach_(reach) {}

  SecretStoreReach reach() const { return reach_; }

 private:
  SecretStoreReach reach_;
};

}  // namespace tavrin
