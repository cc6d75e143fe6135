#include "velkira/src/core/number_text.h"

#include <charconv>
#include <cmath>

namespace velkira_text {

std::string fixedNumber(double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  // A value that rounds to zero from below reads "0.0", not "-0.0".
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string shortestNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  if (text == "-0") text = "0";
  return text;
}

}  // namespace velkira_text
