/*
 * Reads and writes a widget's accessible name through the C API of GTK and ATK. A widget without
 * an accessible object is skipped when setting, and reads as an empty string, as does an unnamed
 * one.
 */
#include "velkira/src/ui/widgets/velkira_accessible.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

void VelkiraAccessible::setName(Gtk::Widget& widget, const std::string& name) {
  AtkObject* accessible = gtk_widget_get_accessible(widget.gobj());
  if (accessible) atk_object_set_name(accessible, name.c_str());
}

void VelkiraAccessible::setTooltipAndName(Gtk::Widget& widget, const std::string& text) {
  widget.set_tooltip_text(text);
  setName(widget, text);
}

std::string VelkiraAccessible::nameOf(const Gtk::Widget& widget) {
  AtkObject* accessible = gtk_widget_get_accessible(const_cast<GtkWidget*>(widget.gobj()));
  const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
  return name ? name : "";
}
