#pragma once
// Whether the calls panel (or, on a narrow window, its overlay) is open. The
// navigation shell opens it for a new call the operator must see and closes
// it when no call is left; the calls bar opens it and the overlay closes it.
#include "platform/state/container.h"

namespace tavrin {

inline const platform::state::StateProvider<bool> callsPanelOpenProvider =
    platform::state::makeStateProvider<bool>("callsPanelOpenProvider", false);

}  // namespace tavrin
