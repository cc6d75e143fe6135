#include "src/features/centrals/widgets/central_screens.h"

#include <memory>
#include <utility>

#include "src/features/centrals/widgets/central_edit_screen.h"
#include "src/features/centrals/widgets/centrals_screen.h"

namespace tavrin {

VelkiraStackablePtr centralsScreen(platform::state::Container& container) {
  return std::make_shared<CentralsScreen>(container);
}

VelkiraStackablePtr centralEditScreen(platform::state::Container& container,
                                      std::optional<Central> central,
                                      std::function<void(const Central&)> onSaved) {
  return std::make_shared<CentralEditScreen>(container, std::move(central), std::move(onSaved));
}

}  // namespace tavrin
