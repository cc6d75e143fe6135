#include "velkira/src/ui/widgets/velkira_form_focus.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <sigc++/adaptors/track_obj.h>

namespace {

// Room kept above and below the field, so its title and message show whole.
constexpr double kMargin = 16;

void scrollIntoView(Gtk::Widget& field) {
  for (Gtk::Widget* p = field.get_parent(); p; p = p->get_parent()) {
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(p);
    if (!scroller) continue;
    // Positions in the scrolled content itself, whatever is scrolled now.
    Gtk::Widget* content = scroller->get_child();
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content)) content = viewport->get_child();
    int x = 0, y = 0;
    if (!content || !field.translate_coordinates(*content, 0, 0, x, y)) return;
    scroller->get_vadjustment()->clamp_page(y - kMargin,
                                            y + field.get_allocated_height() + kMargin);
    return;
  }
}

}  // namespace

void VelkiraFormFocus::reveal(Gtk::Widget& field, Gtk::Widget& input) {
  scrollIntoView(field);
  input.grab_focus();
  // After the layout and drawing of this frame (a lower priority than
  // both), with the field's new place; never once the field is gone.
  Glib::signal_idle().connect_once(sigc::track_obj([&field] { scrollIntoView(field); }, field),
                                   Glib::PRIORITY_LOW);
}
