#include "velkira/src/ui/widgets/velkira_typed_text.h"

#include <gtk/gtk.h>

namespace {

constexpr const char* kSearchMark = "velkira-search-field";

bool holds(GtkWidget* widget) {
  if (!gtk_widget_get_visible(widget)) return false;
  // Only a widget made in C++ can declare anything: none is wrapped here.
  Glib::ObjectBase* wrapper = Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget));
  if (auto* declared = dynamic_cast<VelkiraTypedText*>(wrapper)) {
    if (declared->holdsTypedText()) return true;
  }
  if (GTK_IS_ENTRY(widget)) {
    // A spin button always shows a number: it is a choice, not typed text.
    if (VelkiraTypedText::isSearch(widget) || GTK_IS_SPIN_BUTTON(widget)) return false;
    return gtk_editable_get_editable(GTK_EDITABLE(widget)) &&
           gtk_entry_get_text_length(GTK_ENTRY(widget)) > 0;
  }
  if (GTK_IS_TEXT_VIEW(widget)) {
    return gtk_text_view_get_editable(GTK_TEXT_VIEW(widget)) &&
           gtk_text_buffer_get_char_count(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget))) > 0;
  }
  if (!GTK_IS_CONTAINER(widget)) return false;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  bool found = false;
  for (GList* c = children; c && !found; c = c->next) found = holds(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

}  // namespace

bool VelkiraTypedText::within(Gtk::Widget& root) {
  return holds(root.gobj());
}

void VelkiraTypedText::markSearch(Gtk::Widget& field) {
  g_object_set_data(G_OBJECT(field.gobj()), kSearchMark, GINT_TO_POINTER(1));
}

bool VelkiraTypedText::isSearch(GtkWidget* field) {
  return GTK_IS_SEARCH_ENTRY(field) || g_object_get_data(G_OBJECT(field), kSearchMark) != nullptr;
}
