#include "src/features/shell/domain/app_section.h"

namespace tavrin {

const char* nameOf(AppSection section) {
  switch (section) {
    case AppSection::lines:
      return "lines";
    case AppSection::dialer:
      return "dialer";
    case AppSection::contacts:
      return "contacts";
    case AppSection::history:
      return "history";
    case AppSection::settings:
      return "settings";
  }
  return "";
}

std::string toString(AppSection section) {
  return std::string("AppSection.") + nameOf(section);
}

}  // namespace tavrin
