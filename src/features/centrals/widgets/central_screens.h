#pragma once
// How other screens open the central screens: each call makes a screen to
// hand to openSubscreen.
//   openSubscreen(*this, centralsScreen(container));
#include <functional>
#include <optional>

#include "platform/state/container.h"
#include "src/features/centrals/domain/central.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"

namespace tavrin {

// "Centrales": the list.
VelkiraStackablePtr centralsScreen(platform::state::Container& container);
// "Editar central" for a central, "Nueva central" without one; onSaved gets
// the central once it is saved (the account form selects a new one).
VelkiraStackablePtr centralEditScreen(platform::state::Container& container,
                                      std::optional<Central> central,
                                      std::function<void(const Central&)> onSaved = {});

}  // namespace tavrin
