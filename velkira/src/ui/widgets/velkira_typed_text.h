#pragma once
// What the operator typed into a modal layer (a dialog or a bottom sheet).
// Escape, pressed by habit to end a call or leave a screen, never throws it
// away: a layer whose fields hold text stays open on Escape (its cancel and
// close buttons still close it), as a form with unsaved changes does. A
// search is no such text: Escape clears it first, and then closes the layer.
//
// The text counted is that of the editable, shown fields inside the layer
// (entries and text views), and whatever a widget inside declares it holds
// beside them (a long pasted text kept aside from its field).
#include <gtkmm/widget.h>

class VelkiraTypedText {
 public:
  virtual ~VelkiraTypedText() = default;
  // Text the operator put in that no field shows (kept aside).
  virtual bool holdsTypedText() const = 0;

  // Whether root, or a shown widget inside it, holds typed text.
  static bool within(Gtk::Widget& root);
  // Marks a field as a search: what it holds is not kept from Escape.
  static void markSearch(Gtk::Widget& field);
  static bool isSearch(GtkWidget* field);
};
