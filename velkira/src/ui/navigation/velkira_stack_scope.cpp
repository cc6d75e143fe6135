#include "velkira/src/ui/navigation/velkira_stack_scope.h"

#include "velkira/src/ui/navigation/velkira_stack_entry_view.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"

VelkiraStackScreen* VelkiraStackScope::screenOf(const Gtk::Widget& widget) {
  for (const Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* s = dynamic_cast<const VelkiraStackScreen*>(w)) {
      return const_cast<VelkiraStackScreen*>(s);
    }
  }
  return nullptr;
}

std::shared_ptr<VelkiraStackController> VelkiraStackScope::of(const Gtk::Widget& widget) {
  VelkiraStackScreen* s = screenOf(widget);
  return s ? s->controller() : nullptr;
}

std::optional<VelkiraStackEntryPlace> VelkiraStackScope::entryOf(const Gtk::Widget& widget) {
  VelkiraStackEntryView* v = VelkiraStackEntryView::of(widget);
  if (!v) return std::nullopt;
  return VelkiraStackEntryPlace{v->isTop(), v->depth()};
}
