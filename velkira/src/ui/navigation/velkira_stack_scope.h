#pragma once
// The stack a widget stands in: the nearest stack screen's controller, and
// its entry's place (isTop, depth).
#include <gtkmm/widget.h>

#include <memory>
#include <optional>

#include "velkira/src/ui/navigation/velkira_stack_controller.h"

class VelkiraStackScreen;

struct VelkiraStackEntryPlace {
  bool isTop = true;
  int depth = 1;
};

class VelkiraStackScope {
 public:
  static std::shared_ptr<VelkiraStackController> of(const Gtk::Widget& widget);
  static VelkiraStackScreen* screenOf(const Gtk::Widget& widget);
  static std::optional<VelkiraStackEntryPlace> entryOf(const Gtk::Widget& widget);
};
