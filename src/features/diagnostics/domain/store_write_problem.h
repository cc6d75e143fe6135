#pragma once
// What of the operator's data cannot be saved, and why: the standing write
// failures of the data folder (VelkiraWriteHealth) as the operator names
// them, with the texts that tell of them.
#include <string>
#include <vector>

#include "velkira/src/storage/velkira_write_cause.h"
#include "velkira/src/storage/velkira_write_health.h"

namespace tavrin {

// What the operator sees saved in each table.
enum class StoreArea { settings, history, contacts, lines };

// The settings table and any table of its own are the settings.
StoreArea storeAreaOfTable(const std::string& table);

struct StoreWriteProblem {
  StoreArea area = StoreArea::settings;
  VelkiraWriteCause cause = VelkiraWriteCause::diskFull;

  bool operator==(const StoreWriteProblem&) const = default;
};

// One problem per area (its latest cause), in the order the areas first failed.
std::vector<StoreWriteProblem> storeWriteProblems(const std::vector<VelkiraWriteFailure>& failures);

// The toast of a new failure: what was not saved, why, and how long the
// change lasts, e.g. "No se pudo guardar el ajuste: no queda espacio en el
// disco de la carpeta de datos. El cambio vale solo hasta que cierres el
// programa."
std::string storeWriteNotice(StoreArea area, VelkiraWriteCause cause);

}  // namespace tavrin
