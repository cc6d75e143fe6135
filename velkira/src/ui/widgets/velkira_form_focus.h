#pragma once
// The field of a scrolled form that the operator must look at now, usually the
// first one a save refused: the form scrolls until the field is in view and
// its input takes the keyboard focus. Without it a refusal for a field out of
// view ("Obligatoria" under a password above the fold) looks like a save
// button that does nothing.
#include <gtkmm/widget.h>

class VelkiraFormFocus {
 public:
  // field: what must be seen (its title, input and message); input: what
  // takes the focus. Scrolls the innermost scrolled window around the field
  // now, and once more after the form is laid out again (the messages just
  // shown may move the field).
  static void reveal(Gtk::Widget& field, Gtk::Widget& input);
};
