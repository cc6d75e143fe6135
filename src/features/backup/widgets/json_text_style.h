#pragma once
// The look of JSON shown for reading or copying: "DejaVu Sans Mono" at 12
// points with some air between lines, on a rounded surface box.
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

namespace tavrin {

void applyJsonTextStyle(Gtk::TextView& view);
// An outlined frame around such a view where the operator types or pastes
// JSON, rounded like the box inside it.
void applyJsonFieldFrame(Gtk::ScrolledWindow& frame);

}  // namespace tavrin
