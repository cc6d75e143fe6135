#pragma once
// AccountRegistration: the event of SipEngine::registrationChanges.
#include <string>

#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

struct AccountRegistration {
  std::string accountId{};
  RegistrationState state{};

  // "AccountRegistration(<accountId>, <state text form>)".
  std::string toString() const {
    return "AccountRegistration(" + accountId + ", " + state.toString() + ")";
  }
};

}  // namespace tavrin
