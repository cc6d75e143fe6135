#include "src/features/dialer/presentation/dialpad.h"

#include <gdk/gdkkeysyms.h>

namespace tavrin {

std::optional<std::string> dialKeyFor(unsigned keyval, bool control, bool meta) {
  if (control || meta) return std::nullopt;
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
    return std::string(1, static_cast<char>('0' + (keyval - GDK_KEY_KP_0)));
  }
  if (keyval == GDK_KEY_KP_Multiply) return "*";
  if (keyval == GDK_KEY_KP_Add) return "+";
  // The key values of printable ASCII characters are their character codes.
  if ((keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) || keyval == GDK_KEY_asterisk ||
      keyval == GDK_KEY_numbersign || keyval == GDK_KEY_plus) {
    return std::string(1, static_cast<char>(keyval));
  }
  return std::nullopt;
}

}  // namespace tavrin
