#include "velkira/src/ui/theme/velkira_color.h"

#include <cstdio>

std::string VelkiraColor::toString() const {
  char text[10];
  std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(value));
  return text;
}
