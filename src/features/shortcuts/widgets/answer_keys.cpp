#include "src/features/shortcuts/widgets/answer_keys.h"

#include <gtk/gtk.h>

namespace tavrin {
namespace {

constexpr const char* kMark = "tavrin-leaves-answer-keys";

}  // namespace

void leaveAnswerKeysToShell(Gtk::Widget& field) {
  g_object_set_data(G_OBJECT(field.gobj()), kMark, GINT_TO_POINTER(1));
}

bool keepsAnswerKeys(const Gtk::Widget* focus) {
  if (!focus) return false;
  GtkWidget* w = const_cast<GtkWidget*>(focus->gobj());
  if (g_object_get_data(G_OBJECT(w), kMark)) return false;
  if (GTK_IS_TEXT_VIEW(w)) return gtk_text_view_get_editable(GTK_TEXT_VIEW(w));
  if (GTK_IS_EDITABLE(w)) return gtk_editable_get_editable(GTK_EDITABLE(w));
  return false;
}

}  // namespace tavrin
