#pragma once
// The summary of every line's registration that the navigation shell's header
// shows (LinesHealth).
#include <functional>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

enum class LinesHealth { none, registering, allFailed, partial, allRegistered };

// Unregistered lines do not count. None left: none; any registering:
// registering; all registered: allRegistered; at least one registered:
// partial; else allFailed.
LinesHealth linesHealth(const std::vector<SipAccountModel>& accounts,
                        const std::function<RegistrationState(const std::string&)>& registrationOf);

}  // namespace tavrin
