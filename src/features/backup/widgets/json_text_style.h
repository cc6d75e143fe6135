#pragma once
// The look of JSON shown for reading or copying: "DejaVu Sans Mono" at 12
// points with some air between lines, on a rounded surface box.
#include <gtkmm/textview.h>

namespace tavrin {

void applyJsonTextStyle(Gtk::TextView& view);

}  // namespace tavrin
