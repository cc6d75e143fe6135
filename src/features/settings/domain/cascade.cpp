#include "src/features/settings/domain/cascade.h"

namespace tavrin {

const char* labelOf(CascadeLevel level) {
  switch (level) {
    case CascadeLevel::line:
      return "la línea";
    case CascadeLevel::central:
      return "la central";
    case CascadeLevel::global:
      return "el general";
  }
  return "";
}

std::string toString(CascadeLevel level) {
  switch (level) {
    case CascadeLevel::line:
      return "CascadeLevel.line";
    case CascadeLevel::central:
      return "CascadeLevel.central";
    case CascadeLevel::global:
      return "CascadeLevel.global";
  }
  return "CascadeLevel";
}

}  // namespace tavrin
