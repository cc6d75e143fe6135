#pragma once
// RegistrationState: a line's registration, equal by value. The engine uses
// four fixed values: unregistered, registering and registered without message,
// and failed with the reason as message.
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace tavrin {

enum class RegistrationStatus { unregistered, registering, registered, failed };

inline constexpr std::array<RegistrationStatus, 4> kRegistrationStatuses{
    RegistrationStatus::unregistered, RegistrationStatus::registering,
    RegistrationStatus::registered, RegistrationStatus::failed};

const char* nameOf(RegistrationStatus status);    // "registered"
std::string toString(RegistrationStatus status);  // "RegistrationStatus.registered"

struct RegistrationState {
  RegistrationStatus status = RegistrationStatus::unregistered;
  std::optional<std::string> message{};  // set only for failures

  static RegistrationState unregistered() {
    return {RegistrationStatus::unregistered, std::nullopt};
  }
  static RegistrationState registering() { return {RegistrationStatus::registering, std::nullopt}; }
  static RegistrationState registered() { return {RegistrationStatus::registered, std::nullopt}; }
  static RegistrationState failed(std::string reason) {
    return {RegistrationStatus::failed, std::move(reason)};
  }

  bool operator==(const RegistrationState&) const = default;
  // The status name alone, or "<name> (<message>)".
  std::string toString() const;
};

}  // namespace tavrin
