#include "velkira/src/ui/widgets/velkira_text_area_ring.h"

#include <gtk/gtk.h>

namespace {

constexpr const char* kConnected = "velkira-text-area-ring";
constexpr double kWidth = 2;

// The framed scrolled window that holds text view directly, or none.
GtkScrolledWindow* frameOf(GtkWidget* textView) {
  if (!GTK_IS_TEXT_VIEW(textView)) return nullptr;
  GtkWidget* parent = gtk_widget_get_parent(textView);
  if (!GTK_IS_SCROLLED_WINDOW(parent)) return nullptr;
  auto* scroller = GTK_SCROLLED_WINDOW(parent);
  if (gtk_scrolled_window_get_shadow_type(scroller) == GTK_SHADOW_NONE) return nullptr;
  return scroller;
}

bool ringShown(GtkWidget* scroller) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(scroller));
  return child && frameOf(child) == GTK_SCROLLED_WINDOW(scroller) && gtk_widget_is_focus(child) &&
         gtk_widget_is_sensitive(child);
}

gboolean drawRing(GtkWidget* scroller, cairo_t* cr, gpointer) {
  if (!ringShown(scroller)) return FALSE;
  GdkRGBA primary{0.18, 0.38, 0.55, 1};
  gtk_style_context_lookup_color(gtk_widget_get_style_context(scroller), "velkira_primary",
                                 &primary);
  const double w = gtk_widget_get_allocated_width(scroller);
  const double h = gtk_widget_get_allocated_height(scroller);
  gdk_cairo_set_source_rgba(cr, &primary);
  cairo_set_line_width(cr, kWidth);
  cairo_rectangle(cr, kWidth / 2, kWidth / 2, w - kWidth, h - kWidth);
  cairo_stroke(cr);
  return FALSE;
}

void redrawAround(GtkWidget* widget) {
  GtkScrolledWindow* scroller = widget ? frameOf(widget) : nullptr;
  if (!scroller) return;
  if (!g_object_get_data(G_OBJECT(scroller), kConnected)) {
    g_object_set_data(G_OBJECT(scroller), kConnected, GINT_TO_POINTER(1));
    // After the children: the ring lies over the frame and the text's edge.
    g_signal_connect_after(scroller, "draw", G_CALLBACK(drawRing), nullptr);
  }
  gtk_widget_queue_draw(GTK_WIDGET(scroller));
}

// A window's focus moves (before it does): the field it leaves and the one it
// enters are drawn again.
gboolean onSetFocus(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  auto* window = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  auto* next = static_cast<GtkWidget*>(g_value_get_object(&values[1]));
  if (GTK_IS_WINDOW(window)) redrawAround(gtk_window_get_focus(GTK_WINDOW(window)));
  redrawAround(next);
  return TRUE;
}

}  // namespace

void VelkiraTextAreaRing::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_type_class_ref(GTK_TYPE_WINDOW);
  g_signal_add_emission_hook(g_signal_lookup("set-focus", GTK_TYPE_WINDOW), 0, onSetFocus, nullptr,
                             nullptr);
}
