#include "tests/support/ui/ui_find.h"

#include <gtkmm/container.h>

#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace testing_support {

namespace {

void collect(GtkWidget* w, std::vector<Gtk::Widget*>& out) {
  out.push_back(Glib::wrap(w));
  if (GTK_IS_CONTAINER(w)) {
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* child, gpointer data) {
          collect(child, *static_cast<std::vector<Gtk::Widget*>*>(data));
        },
        &out);
  }
}

}  // namespace

std::vector<Gtk::Widget*> descendants(Gtk::Widget& root) {
  std::vector<Gtk::Widget*> out;
  collect(root.gobj(), out);
  return out;
}

bool isShown(const Gtk::Widget& widget) {
  return widget.get_mapped() && widget.get_allocated_width() > 0 &&
         widget.get_allocated_height() > 0;
}

std::string accessibleName(const Gtk::Widget& widget) {
  return VelkiraAccessible::nameOf(widget);
}

Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name, bool anyState) {
  for (Gtk::Widget* w : descendants(root)) {
    if ((anyState || isShown(*w)) && accessibleName(*w) == name) return w;
  }
  return nullptr;
}

std::vector<Gtk::Widget*> findAllByName(Gtk::Widget& root, const std::string& name) {
  std::vector<Gtk::Widget*> out;
  for (Gtk::Widget* w : descendants(root)) {
    if (accessibleName(*w) == name) out.push_back(w);
  }
  return out;
}

Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text, bool anyState) {
  for (Gtk::Widget* w : descendants(root)) {
    auto* label = dynamic_cast<Gtk::Label*>(w);
    if (label && (anyState || isShown(*label)) && label->get_text() == text) return label;
  }
  return nullptr;
}

bool isInside(const Gtk::Widget& inner, const Gtk::Widget& outer) {
  return inner.gobj() == outer.gobj() ||
         gtk_widget_is_ancestor(const_cast<GtkWidget*>(inner.gobj()),
                                const_cast<GtkWidget*>(outer.gobj()));
}

}  // namespace testing_support
