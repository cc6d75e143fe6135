#include "src/features/lines/presentation/line_actions_screen_model.h"

namespace tavrin {

std::vector<LineActionSwitch> LineActionsScreenModel::switches(const LineActionSet& inRow) {
  std::vector<LineActionSwitch> out;
  out.reserve(kLineActions.size());
  for (LineAction a : kLineActions) {
    const bool on = inRow.count(a) != 0;
    out.push_back({a, labelOf(a), on ? "En la fila: Sí" : "En la fila: No", on});
  }
  return out;
}

}  // namespace tavrin
