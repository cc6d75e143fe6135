#pragma once
// The dialer's number: what its field shows. Other screens put a number there
// ("Llevar al teclado", a redial) and the dialer follows it.
#include <string>

#include "platform/state/container.h"

namespace tavrin {

inline const platform::state::StateProvider<std::string> dialNumberProvider =
    platform::state::makeStateProvider<std::string>("dialNumberProvider", std::string());

}  // namespace tavrin
