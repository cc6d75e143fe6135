#include "velkira/src/ui/widgets/velkira_drop_downs.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace {

AtkStateSet* (*toolkitComboStates)(AtkObject*) = nullptr;

// The drop-down (without a text field of its own) that widget is the inner
// button of, or none.
GtkComboBox* dropDownOf(GtkWidget* widget) {
  if (!GTK_IS_TOGGLE_BUTTON(widget)) return nullptr;
  // The button stands in the drop-down's own inner box.
  GtkWidget* parent = gtk_widget_get_parent(widget);
  for (int depth = 0; parent && depth < 2; ++depth, parent = gtk_widget_get_parent(parent)) {
    if (!GTK_IS_COMBO_BOX(parent)) continue;
    if (gtk_combo_box_get_has_entry(GTK_COMBO_BOX(parent))) return nullptr;
    return GTK_COMBO_BOX(parent);
  }
  return nullptr;
}

bool focusedWithin(GtkWidget* combo) {
  GtkWidget* top = gtk_widget_get_toplevel(combo);
  if (!GTK_IS_WINDOW(top)) return false;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
  return focus && dropDownOf(focus) == GTK_COMBO_BOX(combo) && gtk_widget_has_focus(focus);
}

AtkStateSet* comboStates(AtkObject* accessible) {
  AtkStateSet* set = toolkitComboStates(accessible);
  GtkWidget* combo = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  if (combo && !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(combo))) {
    if (gtk_widget_is_sensitive(combo)) atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (focusedWithin(combo)) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  }
  return set;
}

// The inner button's focus changes are the drop-down's: announced on it.
gboolean onFocusChange(GSignalInvocationHint*, guint count, const GValue* values, gpointer in) {
  if (count < 1) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  if (GtkComboBox* combo = dropDownOf(widget)) {
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(combo));
    if (accessible) {
      atk_object_notify_state_change(accessible, ATK_STATE_FOCUSED, GPOINTER_TO_INT(in) != 0);
    }
  }
  return TRUE;
}

// A menu that opened reaching past its window's edge is moved back inside,
// as far as it fits.
gboolean onMenuPoppedUp(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 1) return TRUE;
  auto* menu = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  GtkWidget* attach = GTK_IS_MENU(menu) ? gtk_menu_get_attach_widget(GTK_MENU(menu)) : nullptr;
  if (!attach) return TRUE;
  GtkWidget* window = gtk_widget_get_toplevel(attach);
  GtkWidget* popup = gtk_widget_get_toplevel(menu);
  if (!GTK_IS_WINDOW(window) || !GTK_IS_WINDOW(popup) || window == popup) return TRUE;
  GdkWindow* own = gtk_widget_get_window(window);
  GdkWindow* shown = gtk_widget_get_window(popup);
  if (!own || !shown) return TRUE;
  int wx = 0, wy = 0, px = 0, py = 0;
  gdk_window_get_origin(own, &wx, &wy);
  gdk_window_get_origin(shown, &px, &py);
  const int ww = gdk_window_get_width(own), wh = gdk_window_get_height(own);
  const int pw = gdk_window_get_width(shown), ph = gdk_window_get_height(shown);
  int x = px, y = py;
  if (y + ph > wy + wh) y = wy + wh - ph;
  if (y < wy) y = wy;
  if (x + pw > wx + ww) x = wx + ww - pw;
  if (x < wx) x = wx;
  if (x != px || y != py) gtk_window_move(GTK_WINDOW(popup), x, y);
  return TRUE;
}

}  // namespace

void VelkiraDropDowns::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto* comboClass = static_cast<AtkObjectClass*>(g_type_class_ref(GTK_TYPE_COMBO_BOX_ACCESSIBLE));
  toolkitComboStates = comboClass->ref_state_set;
  comboClass->ref_state_set = comboStates;
  g_type_class_ref(GTK_TYPE_WIDGET);
  g_type_class_ref(GTK_TYPE_MENU);
  g_signal_add_emission_hook(g_signal_lookup("focus-in-event", GTK_TYPE_WIDGET), 0, onFocusChange,
                             GINT_TO_POINTER(1), nullptr);
  g_signal_add_emission_hook(g_signal_lookup("focus-out-event", GTK_TYPE_WIDGET), 0, onFocusChange,
                             GINT_TO_POINTER(0), nullptr);
  g_signal_add_emission_hook(g_signal_lookup("popped-up", GTK_TYPE_MENU), 0, onMenuPoppedUp,
                             nullptr, nullptr);
}
