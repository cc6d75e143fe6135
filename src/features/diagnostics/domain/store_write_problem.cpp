#include "src/features/diagnostics/domain/store_write_problem.h"

#include <algorithm>

#include "src/features/account/domain/sip_account_model.h"
#include "src/features/contacts/domain/contact.h"
#include "src/features/history/domain/call_log_entry.h"

namespace tavrin {

StoreArea storeAreaOfTable(const std::string& table) {
  if (table == CallLogEntry::kTableName) return StoreArea::history;
  if (table == Contact::kTableName) return StoreArea::contacts;
  if (table == SipAccountModel::kTableName) return StoreArea::lines;
  return StoreArea::settings;
}

std::vector<StoreWriteProblem> storeWriteProblems(
    const std::vector<VelkiraWriteFailure>& failures) {
  std::vector<StoreWriteProblem> problems;
  for (const VelkiraWriteFailure& failure : failures) {
    const StoreArea area = storeAreaOfTable(failure.table);
    auto it = std::find_if(problems.begin(), problems.end(),
                           [&](const StoreWriteProblem& p) { return p.area == area; });
    if (it == problems.end()) {
      problems.push_back({area, failure.cause});
    } else {
      it->cause = failure.cause;
    }
  }
  return problems;
}

std::string storeWriteNotice(StoreArea area, VelkiraWriteCause cause) {
  const std::string why = velkiraWriteCauseText(cause);
  switch (area) {
    case StoreArea::settings:
      return "No se pudo guardar el ajuste: " + why +
             ". El cambio vale solo hasta que cierres el programa.";
    case StoreArea::history:
      return "No se pudo guardar la llamada en el historial: " + why +
             ". Se ve en \"Llamadas\" solo hasta que cierres el programa.";
    case StoreArea::lines:
      return "No se pudo guardar el cambio de la línea: " + why +
             ". Vale solo hasta que cierres el programa.";
    case StoreArea::contacts:
      break;
  }
  // A contact that is not saved is not changed in the list either.
  return "No se pudo guardar el cambio de la agenda: " + why + ".";
}

}  // namespace tavrin
