#pragma once
// The metrics of the window a widget is in: its logical size and scale factor.
#include <gtkmm/widget.h>

#include "velkira/src/ui/layout/velkira_screen_metrics.h"

class VelkiraMediaQuery {
 public:
  // The toplevel window's size, or the widget's own allocation when it is in no
  // window yet.
  static VelkiraScreenMetrics of(const Gtk::Widget& widget);
};
