#pragma once
// What the line actions screen shows: one switch per line action, in the
// actions' order, on while the action sits in the rows; a change goes to
// VisibleLineActionsNotifier, which stores it and the rows follow.
#include <string>
#include <vector>

#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/domain/line_mode.h"

namespace tavrin {

struct LineActionSwitch {
  LineAction action = LineAction::call;
  std::string title;     // the action's label
  std::string subtitle;  // "En la fila: Sí"
  bool on = false;
  bool operator==(const LineActionSwitch&) const = default;
};

class LineActionsScreenModel {
 public:
  static constexpr const char* kTitle = "Acciones de las líneas";
  static constexpr const char* kIntro =
      "Las que van \"en la fila\" se ven como íconos en cada línea; el resto, en su menú ⋮. "
      "En una ventana angosta, en la fila queda solo \"Llamar\". No molestar, Autoatender, "
      "Autocortar y Contestador son el modo de la línea: uno solo a la vez, y el activo se ve "
      "junto al nombre aunque esté en el menú.";

  static std::vector<LineActionSwitch> switches(const LineActionSet& inRow);
};

}  // namespace tavrin
