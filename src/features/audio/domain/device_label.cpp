/*
 * Shortens a device name for display by cutting one closing group in parentheses, working on views
 * and copying only the result.
 */
#include "src/features/audio/domain/device_label.h"

#include <cctype>

namespace tavrin {
namespace {

bool blank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string deviceLabel(std::string_view name) {
  std::string_view rest = name;
  while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
  if (!rest.empty() && rest.back() == ')') {
    // The search starts just before the final parenthesis. In "Mic (a (b))" it meets another
    // closing one first, so nothing is cut. For a lone ")" the start wraps to the largest index,
    // which searches the whole text and again finds no opening one.
    const std::size_t open = rest.find_last_of("()", rest.size() - 2);
    if (open != std::string_view::npos && rest[open] == '(') rest = rest.substr(0, open);
  }
  const std::string_view label = trimmed(rest);
  return std::string(label.empty() ? name : label);
}

}  // namespace tavrin
