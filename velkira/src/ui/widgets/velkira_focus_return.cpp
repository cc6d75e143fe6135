#include "velkira/src/ui/widgets/velkira_focus_return.h"

#include <gtk/gtk.h>

VelkiraFocusReturn::VelkiraFocusReturn(Gtk::Widget* widget) {
  if (widget) watch(widget->gobj());
}

VelkiraFocusReturn::~VelkiraFocusReturn() {
  forget();
}

VelkiraFocusReturn::VelkiraFocusReturn(VelkiraFocusReturn&& other) noexcept {
  GtkWidget* w = other.widget_;
  other.forget();
  if (w) watch(w);
}

VelkiraFocusReturn& VelkiraFocusReturn::operator=(VelkiraFocusReturn&& other) noexcept {
  if (this == &other) return *this;
  GtkWidget* w = other.widget_;
  other.forget();
  forget();
  if (w) watch(w);
  return *this;
}

VelkiraFocusReturn VelkiraFocusReturn::ofWindow(Gtk::Widget& anyInWindow) {
  GtkWidget* top = gtk_widget_get_toplevel(anyInWindow.gobj());
  VelkiraFocusReturn out;
  if (!GTK_IS_WINDOW(top)) return out;
  if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top))) out.watch(focus);
  return out;
}

void VelkiraFocusReturn::watch(GtkWidget* widget) {
  if (gtk_widget_in_destruction(widget)) return;
  widget_ = widget;
  // "destroy" comes first, when the C++ side deletes the widget; the weak
  // pointer covers a widget finalized without one.
  g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
  destroyHandler_ =
      g_signal_connect(widget_, "destroy", G_CALLBACK(&VelkiraFocusReturn::onDestroy), this);
}

void VelkiraFocusReturn::onDestroy(GtkWidget*, gpointer self) {
  static_cast<VelkiraFocusReturn*>(self)->forget();
}

void VelkiraFocusReturn::forget() {
  if (!widget_) return;
  GtkWidget* w = widget_;
  g_signal_handler_disconnect(w, destroyHandler_);
  g_object_remove_weak_pointer(G_OBJECT(w), reinterpret_cast<gpointer*>(&widget_));
  widget_ = nullptr;
  destroyHandler_ = 0;
}

bool VelkiraFocusReturn::canRestore() const {
  GtkWidget* w = widget_;
  if (!w || gtk_widget_in_destruction(w)) return false;
  GtkWidget* top = gtk_widget_get_toplevel(w);
  if (top == w || !GTK_IS_WINDOW(top) || !gtk_widget_is_toplevel(top)) return false;
  return gtk_widget_is_drawable(w) && gtk_widget_is_sensitive(w) && gtk_widget_get_can_focus(w);
}

bool VelkiraFocusReturn::restore() {
  if (!canRestore()) return false;
  GtkWidget* w = widget_;
  if (GTK_IS_ENTRY(w)) {
    gtk_entry_grab_focus_without_selecting(GTK_ENTRY(w));
  } else {
    gtk_widget_grab_focus(w);
  }
  GtkWidget* top = gtk_widget_get_toplevel(w);
  return gtk_window_get_focus(GTK_WINDOW(top)) == w;
}
