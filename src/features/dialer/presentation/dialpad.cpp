#include "src/features/dialer/presentation/dialpad.h"

namespace tavrin {

namespace {
// GDK's key values are the X keysyms, fixed by the X protocol; the keypad's
// are named here so this decision needs no toolkit header.
constexpr unsigned kKeypad0 = 0xffb0;  // GDK_KEY_KP_0 .. GDK_KEY_KP_9 follow in order
constexpr unsigned kKeypad9 = 0xffb9;
constexpr unsigned kKeypadMultiply = 0xffaa;
constexpr unsigned kKeypadAdd = 0xffab;
}  // namespace

std::optional<std::string> dialKeyFor(unsigned keyval, bool control, bool meta) {
  if (control || meta) return std::nullopt;
  if (keyval >= kKeypad0 && keyval <= kKeypad9) {
    return std::string(1, static_cast<char>('0' + (keyval - kKeypad0)));
  }
  if (keyval == kKeypadMultiply) return "*";
  if (keyval == kKeypadAdd) return "+";
  // The key values of printable ASCII characters are their character codes.
  if ((keyval >= '0' && keyval <= '9') || keyval == '*' || keyval == '#' || keyval == '+') {
    return std::string(1, static_cast<char>(keyval));
  }
  return std::nullopt;
}

}  // namespace tavrin
