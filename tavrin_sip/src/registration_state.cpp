#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

const char* nameOf(RegistrationStatus status) {
  switch (status) {
    case RegistrationStatus::unregistered:
      return "unregistered";
    case RegistrationStatus::registering:
      return "registering";
    case RegistrationStatus::registered:
      return "registered";
    case RegistrationStatus::failed:
      return "failed";
  }
  return "unregistered";
}

std::string toString(RegistrationStatus status) {
  return std::string("RegistrationStatus.") + nameOf(status);
}

std::string RegistrationState::toString() const {
  std::string text = nameOf(status);
  if (message) text += " (" + *message + ")";
  return text;
}

}  // namespace tavrin
