/*
 * Measures the window around a widget, in logical pixels.
 */
#include "velkira/src/ui/layout/velkira_media_query.h"

#include <gtkmm/window.h>

VelkiraScreenMetrics VelkiraMediaQuery::of(const Gtk::Widget& widget) {
  VelkiraScreenMetrics m;
  m.devicePixelRatio = widget.get_scale_factor();
  const Gtk::Container* top = widget.get_toplevel();
  // get_toplevel gives the topmost ancestor even outside a window, possibly the widget itself,
  // hence both the flag and the cast are checked.
  const auto* window =
      top && top->get_is_toplevel() ? dynamic_cast<const Gtk::Window*>(top) : nullptr;
  if (window) {
    int width = 0, height = 0;
    window->get_size(width, height);
    m.width = width;
    m.height = height;
  } else {
    Gtk::Allocation a = widget.get_allocation();
    m.width = a.get_width();
    m.height = a.get_height();
  }
  return m;
}
