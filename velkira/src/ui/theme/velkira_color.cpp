/*
 * Formats colours as text; streaming goes through toString().
 */
#include "velkira/src/ui/theme/velkira_color.h"

#include <cstdio>
#include <ostream>

std::string VelkiraColor::toString() const {
  // Nine visible characters and the closing zero fill this exactly.
  char text[10];
  std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(value));
  return text;
}

std::ostream& operator<<(std::ostream& out, const VelkiraColor& color) {
  return out << color.toString();
}
