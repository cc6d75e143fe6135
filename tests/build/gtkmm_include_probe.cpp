// Compiled against each layer's own include paths by tests/CMakeLists.txt: it
// must fail for want of the header in every layer below the widgets, and
// compile in the widgets layer, where gtkmm belongs.
#include <gtkmm/widget.h>

int gtkmmIncludeProbe() {
  return sizeof(Gtk::Widget) > 0 ? 1 : 0;
}
