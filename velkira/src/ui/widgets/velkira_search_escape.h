#pragma once
// Escape in a search field: with text in it, Escape clears the search and
// does nothing else (no screen closes, no call ends); in an empty one it is
// not the field's and goes on as anywhere else (a screen pops, a call is
// hung up). The toolkit's own search entry would keep every Escape, and a
// plain entry none: the searches of the lists all behave alike with this.
#include <gtkmm/entry.h>

class VelkiraSearchEscape {
 public:
  static void attach(Gtk::Entry& field);
};
