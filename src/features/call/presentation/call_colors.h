#pragma once
// The colours that tell the state of lines and calls at a glance: a line's
// registration (its status icon in the line rows and the accounts list), and
// the summary of every line's registration that the navigation shell's header
// shows (LinesHealth).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "tavrin_sip/src/registration_state.h"

namespace tavrin {

// The colour (0xAARRGGBB) of a line's status icon: yellow while registering,
// green once registered, red when the registration failed; none for an
// unregistered line, whose icon keeps the text colour.
std::optional<std::uint32_t> registrationColor(RegistrationStatus status);

enum class LinesHealth { none, registering, allFailed, partial, allRegistered };

// Unregistered lines do not count. None left: none; any registering:
// registering; all registered: allRegistered; at least one registered:
// partial; else allFailed.
LinesHealth linesHealth(const std::vector<SipAccountModel>& accounts,
                        const std::function<RegistrationState(const std::string&)>& registrationOf);

}  // namespace tavrin
