#pragma once
// What a call button shows for a number and its preferred line: the line it
// calls with (resolveCallLine), its tooltip, whether it can call now, and
// whether the second button "Elegir línea" is there. No gtkmm.
#include <optional>
#include <string>

#include "platform/state/container.h"

namespace tavrin {

struct CallButtonView {
  std::optional<std::string> line;  // none: no registered line
  std::string tooltip;              // "Llamar con Recepción", or "Llamar"
  bool canCall = false;             // a line, and it is not dialling
  bool picksLine = false;           // more than one registered line
  bool operator==(const CallButtonView&) const = default;
};

CallButtonView callButtonView(platform::state::Container& ref, const std::string& number,
                              const std::optional<std::string>& preferredLineId);

}  // namespace tavrin
