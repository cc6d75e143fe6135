#include "velkira/src/core/failure.h"

#include <functional>

namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

std::size_t FailureCause::hash() const {
  if (const auto* t = text()) return std::hash<std::string>{}(*t);
  if (error()) return 1;  // thrown objects compare by identity, which has no portable hash
  return 0;
}

Failure::Failure(FailureKind kind, std::string message, std::optional<std::string> code,
                 FailureCause cause)
    : kind_(kind), message_(std::move(message)), code_(std::move(code)), cause_(std::move(cause)) {
  text_ = std::string(kindName(kind_)) + "(message: " + message_ + ", code: " +
          (code_ ? *code_ : std::string("null")) + ")";
}

bool Failure::operator==(const Failure& other) const {
  return kind_ == other.kind_ && message_ == other.message_ && code_ == other.code_ &&
         cause_ == other.cause_;
}

std::size_t Failure::hash() const {
  std::size_t h = std::hash<int>{}(static_cast<int>(kind_));
  h = combine(h, std::hash<std::string>{}(message_));
  h = combine(h, code_ ? std::hash<std::string>{}(*code_) : 0);
  return combine(h, cause_.hash());
}

const char* Failure::kindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::storage:
      return "StorageFailure";
    case FailureKind::keychain:
      return "KeychainFailure";
    case FailureKind::network:
      return "NetworkFailure";
    case FailureKind::unknown:
      return "UnknownFailure";
  }
  return "Failure";
}
