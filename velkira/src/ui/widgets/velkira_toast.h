#pragma once
// VelkiraToast.show: a short message at the bottom of the window the widget
// stands in, in the colours of its kind, for three seconds; it replaces the
// toast on screen at once. Returns at once; without a window's layer host it
// only writes a debug line.
#include <gtkmm/widget.h>

#include <string>

#include "velkira/src/ui/widgets/velkira_toast_type.h"

class VelkiraToast {
 public:
  static void show(Gtk::Widget& context, const std::string& message,
                   ToastType type = ToastType::info);
};
