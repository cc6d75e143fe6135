#pragma once
// An argument that was refused: which argument, why, and the offending value
// (never a secret: only names pass through here).
#include <stdexcept>
#include <string>

class VelkiraArgumentError : public std::invalid_argument {
 public:
  VelkiraArgumentError(std::string name, std::string message, std::string value);

  const std::string& name() const { return name_; }
  const std::string& message() const { return message_; }
  const std::string& value() const { return value_; }

 private:
  std::string name_;
  std::string message_;
  std::string value_;
};
