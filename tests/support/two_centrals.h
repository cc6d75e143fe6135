#pragma once
// The two centrals the screens' tests show: "pbx-1" (Oficina central, at
// pbx.example) and "pbx-2" (Sucursal, at suc.example), saved through the
// application's own notifier.
#include <tuple>

#include "platform/state/container.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "tests/support/run_loop.h"

namespace testing_support {

inline void saveTwoCentrals(platform::state::Container& container) {
  for (const auto& [id, name, domain] : {std::tuple{"pbx-1", "Oficina central", "pbx.example"},
                                         std::tuple{"pbx-2", "Sucursal", "suc.example"}}) {
    tavrin::Central c;
    c.id = id;
    c.name = name;
    c.domain = domain;
    awaitTask(container.notifier(tavrin::centralsProvider).save(c));
  }
}

}  // namespace testing_support
