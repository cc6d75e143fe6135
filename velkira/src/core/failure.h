#pragma once
// Failure: what a guarded operation reports to the screen that started it.
// Four kinds with the same fields; a value type that can also be thrown (the
// account store throws KeychainFailure and passes it on unchanged).
#include <exception>
#include <optional>
#include <string>
#include <variant>

// What led to a failure: nothing, a text that was thrown, or the thrown object
// itself (compared by identity, as two distinct errors are never equal).
class FailureCause {
 public:
  FailureCause() = default;
  FailureCause(std::string text) : value_(std::move(text)) {}  // NOLINT: implicit on purpose
  FailureCause(const char* text) : value_(std::string(text)) {}  // NOLINT
  FailureCause(std::exception_ptr error) : value_(std::move(error)) {}  // NOLINT

  bool empty() const { return std::holds_alternative<std::monostate>(value_); }
  const std::string* text() const { return std::get_if<std::string>(&value_); }
  std::exception_ptr error() const {
    auto* e = std::get_if<std::exception_ptr>(&value_);
    return e ? *e : nullptr;
  }
  bool operator==(const FailureCause& other) const { return value_ == other.value_; }
  std::size_t hash() const;

 private:
  std::variant<std::monostate, std::string, std::exception_ptr> value_;
};

enum class FailureKind { storage, keychain, network, unknown };

class Failure : public std::exception {
 public:
  Failure(FailureKind kind, std::string message, std::optional<std::string> code = std::nullopt,
          FailureCause cause = {});

  FailureKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const std::optional<std::string>& code() const { return code_; }
  const FailureCause& cause() const { return cause_; }

  // "StorageFailure(message: …, code: …)"; an absent code prints as null.
  const std::string& toString() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

  bool operator==(const Failure& other) const;
  std::size_t hash() const;

  static const char* kindName(FailureKind kind);

 private:
  FailureKind kind_;
  std::string message_;
  std::optional<std::string> code_;
  FailureCause cause_;
  std::string text_;
};

struct StorageFailure : Failure {
  explicit StorageFailure(std::string message, std::optional<std::string> code = std::nullopt,
                          FailureCause cause = {})
      : Failure(FailureKind::storage, std::move(message), std::move(code), std::move(cause)) {}
};

struct KeychainFailure : Failure {
  explicit KeychainFailure(std::string message, std::optional<std::string> code = std::nullopt,
                           FailureCause cause = {})
      : Failure(FailureKind::keychain, std::move(message), std::move(code), std::move(cause)) {}
};

struct NetworkFailure : Failure {
  explicit NetworkFailure(std::string message, std::optional<std::string> code = std::nullopt,
                          FailureCause cause = {})
      : Failure(FailureKind::network, std::move(message), std::move(code), std::move(cause)) {}
};

struct UnknownFailure : Failure {
  explicit UnknownFailure(std::string message, std::optional<std::string> code = std::nullopt,
                          FailureCause cause = {})
      : Failure(FailureKind::unknown, std::move(message), std::move(code), std::move(cause)) {}
};

template <>
struct std::hash<Failure> {
  std::size_t operator()(const Failure& f) const { return f.hash(); }
};
