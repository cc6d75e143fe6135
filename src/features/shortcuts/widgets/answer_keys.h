#pragma once
// Which focused widget keeps the answer keys (Enter, numeric-keypad Enter,
// Space) while a call rings. A text field types Space and submits on Enter,
// so it keeps them; every other control leaves them to the answer shortcut,
// so that no Enter meant for a ringing caller presses whatever button or row
// happens to hold the focus. A field marked here (the dialer's number, which
// types no space and whose Enter only places or loads a call) leaves them too.
#include <gtkmm/widget.h>

namespace tavrin {

void leaveAnswerKeysToShell(Gtk::Widget& field);
// Whether the focused widget takes Enter and Space for itself before the
// answer shortcut sees them; false for none.
bool keepsAnswerKeys(const Gtk::Widget* focus);

}  // namespace tavrin
