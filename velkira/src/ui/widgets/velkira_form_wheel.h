#pragma once
// A drop-down in a scrolled form: the mouse wheel over it scrolls the form,
// as it does over the rest of the form, instead of stepping through the
// drop-down's entries (a value changed unseen while the operator only meant
// to read further down). A click still opens the list, and the keys still
// step through it.
#include <gtkmm/combobox.h>

class VelkiraFormWheel {
 public:
  static void passToForm(Gtk::ComboBox& dropDown);
};
