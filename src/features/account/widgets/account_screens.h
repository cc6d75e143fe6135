#pragma once
// How other screens open the account screens: each call makes a screen to
// hand to openSubscreen.
//   openSubscreen(*this, accountsSettingsScreen(container));
#include <optional>
#include <string>

#include "platform/state/container.h"
#include "tavrin_sip/src/sip_account.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"

namespace tavrin {

// "Cuentas SIP": the accounts grouped by central.
VelkiraStackablePtr accountsSettingsScreen(platform::state::Container& container);
// "Editar cuenta" for an account, "Nueva cuenta" without one (a blank new
// account); preselectedCentral: the central a new account starts on (the
// caller's central filter).
VelkiraStackablePtr accountEditScreen(platform::state::Container& container,
                                      std::optional<SipAccount> account,
                                      std::optional<std::string> preselectedCentral = std::nullopt);

}  // namespace tavrin
