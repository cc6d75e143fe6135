#pragma once
// The one error with which a backup file is refused. Its message is a Spanish
// sentence meant for the operator as it is.
#include <stdexcept>
#include <string>

namespace tavrin {

class BackupFormatException : public std::runtime_error {
 public:
  explicit BackupFormatException(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

}  // namespace tavrin
