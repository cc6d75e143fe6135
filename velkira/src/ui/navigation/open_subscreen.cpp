#include "velkira/src/ui/navigation/open_subscreen.h"

#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/navigation/velkira_stack_scope.h"

void openSubscreen(Gtk::Widget& context, VelkiraStackablePtr screen) {
  if (auto stack = VelkiraStackScope::of(context)) {
    stack->push(std::move(screen));
    return;
  }
  VelkiraNav::open(context, std::move(screen));
}
