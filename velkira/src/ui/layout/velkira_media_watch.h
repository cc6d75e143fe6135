#pragma once
// Calls its owner back when the metrics of the window the owner stands in
// change (a resize, a maximise, another scale factor), whatever the owner's
// own allocation does. A widget whose layout rests on the window's
// classification (tablet or desktop, large desktop...) follows the window at
// once with it, also where its own size stays the same or it is not shown at
// the moment. The call comes after the window's layout, never inside it, and
// once for each change; entering a window is not a change (the owner arranges
// itself when it is mounted).
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <functional>

#include "velkira/src/ui/layout/velkira_screen_metrics.h"

class VelkiraMediaWatch {
 public:
  VelkiraMediaWatch(Gtk::Widget& owner, std::function<void()> onChange);
  ~VelkiraMediaWatch();
  VelkiraMediaWatch(const VelkiraMediaWatch&) = delete;
  VelkiraMediaWatch& operator=(const VelkiraMediaWatch&) = delete;

 private:
  void attach();
  void windowAllocated();

  Gtk::Widget& owner_;
  std::function<void()> onChange_;
  VelkiraScreenMetrics last_;
  sigc::connection hierarchy_;
  sigc::connection window_;
  sigc::connection pending_;
};
