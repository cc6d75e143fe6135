#include "tests/support/ui/ui_input.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/async/main_context.h"
#include "tests/support/ui/ui_window.h"

namespace testing_support {

namespace {

GdkDevice* pointer() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

GdkDevice* keyboard() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat ? gdk_seat_get_keyboard(seat) : nullptr;
}

// The topmost visible window at (x, y) of parent's coordinates, and the point
// in its own; pass-through windows (an overlay's decorations) let it through.
GdkWindow* windowAt(GdkWindow* parent, double x, double y, double& outX, double& outY) {
  for (GList* l = gdk_window_peek_children(parent); l; l = l->next) {
    auto* child = static_cast<GdkWindow*>(l->data);
    if (!gdk_window_is_visible(child) || gdk_window_get_pass_through(child)) continue;
    int cx = 0, cy = 0;
    gdk_window_get_position(child, &cx, &cy);
    int w = gdk_window_get_width(child), h = gdk_window_get_height(child);
    if (x >= cx && y >= cy && x < cx + w && y < cy + h) {
      return windowAt(child, x - cx, y - cy, outX, outY);
    }
  }
  outX = x;
  outY = y;
  return parent;
}

void sendButton(GdkEventType type, GdkWindow* window, double x, double y, double rootX,
                double rootY) {
  GdkEvent* e = gdk_event_new(type);
  e->button.window = GDK_WINDOW(g_object_ref(window));
  e->button.send_event = TRUE;
  e->button.time = GDK_CURRENT_TIME;
  e->button.x = x;
  e->button.y = y;
  e->button.x_root = rootX;
  e->button.y_root = rootY;
  e->button.button = 1;
  e->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  gdk_event_set_device(e, pointer());
  gdk_event_set_source_device(e, pointer());
  gtk_main_do_event(e);
  gdk_event_free(e);
}

}  // namespace

void clickAt(Gtk::Widget& anyInWindow, double x, double y) {
  GtkWidget* top = gtk_widget_get_toplevel(anyInWindow.gobj());
  GdkWindow* root = gtk_widget_get_window(top);
  g_return_if_fail(root != nullptr);
  double wx = 0, wy = 0;
  GdkWindow* target = windowAt(root, x, y, wx, wy);
  int ox = 0, oy = 0;
  gdk_window_get_origin(root, &ox, &oy);
  sendButton(GDK_BUTTON_PRESS, target, wx, wy, ox + x, oy + y);
  sendButton(GDK_BUTTON_RELEASE, target, wx, wy, ox + x, oy + y);
  settle(anyInWindow);
}

void scrollIntoView(Gtk::Widget& widget) {
  for (GtkWidget* p = gtk_widget_get_parent(widget.gobj()); p; p = gtk_widget_get_parent(p)) {
    if (!GTK_IS_SCROLLED_WINDOW(p)) continue;
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(p));
    if (GTK_IS_VIEWPORT(content)) content = gtk_bin_get_child(GTK_BIN(content));
    int x = 0, y = 0;
    if (!content || !gtk_widget_translate_coordinates(widget.gobj(), content, 0, 0, &x, &y)) {
      continue;
    }
    GtkAdjustment* adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(p));
    const double page = gtk_adjustment_get_page_size(adjustment);
    const double value = gtk_adjustment_get_value(adjustment);
    const int height = gtk_widget_get_allocated_height(widget.gobj());
    // Only what is out of view moves, and then so that it stands whole.
    if (y >= value && y + height <= value + page) continue;
    gtk_adjustment_set_value(
        adjustment,
        std::max(0.0, std::min<double>(y - 40, gtk_adjustment_get_upper(adjustment) - page)));
    settle(widget);
  }
}

void click(Gtk::Widget& widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget.gobj());
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget.gobj(), top, widget.get_allocated_width() / 2,
                                   widget.get_allocated_height() / 2, &x, &y);
  clickAt(widget, x, y);
}

static guint16 keycodeOf(guint keyval) {
  guint16 keycode = 0;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &n) &&
      n > 0) {
    keycode = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  return keycode;
}

static void sendKey(GdkWindow* window, GdkEventType type, guint keyval, GdkModifierType modifiers,
                    guint32 time) {
  GdkEvent* e = gdk_event_new(type);
  e->key.window = GDK_WINDOW(g_object_ref(window));
  e->key.send_event = TRUE;
  e->key.time = time;
  e->key.keyval = keyval;
  e->key.state = modifiers;
  e->key.hardware_keycode = keycodeOf(keyval);
  e->key.length = 0;
  e->key.string = g_strdup("");
  gdk_event_set_device(e, keyboard());
  gtk_main_do_event(e);
  gdk_event_free(e);
}

void pressKey(Gtk::Widget& anyInWindow, guint keyval, GdkModifierType modifiers) {
  GtkWidget* top = gtk_widget_get_toplevel(anyInWindow.gobj());
  GdkWindow* window = gtk_widget_get_window(top);
  g_return_if_fail(window != nullptr);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    sendKey(window, type, keyval, modifiers, GDK_CURRENT_TIME);
  }
  settle(anyInWindow);
}

void holdKey(Gtk::Widget& anyInWindow, guint keyval, int repeats) {
  GtkWidget* top = gtk_widget_get_toplevel(anyInWindow.gobj());
  GdkWindow* window = gtk_widget_get_window(top);
  g_return_if_fail(window != nullptr);
  static guint32 clock = 1000;
  const auto none = static_cast<GdkModifierType>(0);
  // The first repeat after the usual delay, the others at the usual rate.
  clock += 10000;
  sendKey(window, GDK_KEY_PRESS, keyval, none, clock);
  settle(anyInWindow);
  clock += 500;
  for (int i = 0; i < repeats; ++i, clock += 33) {
    sendKey(window, GDK_KEY_PRESS, keyval, none, clock);
    settle(anyInWindow);
  }
  sendKey(window, GDK_KEY_RELEASE, keyval, none, clock);
  settle(anyInWindow);
}

void showKeyboardFocus(Gtk::Widget& anyInWindow) {
  GtkWidget* top = gtk_widget_get_toplevel(anyInWindow.gobj());
  GdkWindow* window = gtk_widget_get_window(top);
  g_return_if_fail(GTK_IS_WINDOW(top) && window != nullptr);
  GdkEvent* e = gdk_event_new(GDK_FOCUS_CHANGE);
  e->focus_change.window = GDK_WINDOW(g_object_ref(window));
  e->focus_change.send_event = TRUE;
  e->focus_change.in = TRUE;
  gdk_event_set_device(e, keyboard());
  gtk_main_do_event(e);
  gdk_event_free(e);
  gtk_window_set_focus_visible(GTK_WINDOW(top), TRUE);
}

void typeText(Gtk::Widget& target, const std::string& text) {
  target.grab_focus();
  // The window must count as active for an entry to take typed text.
  GtkWidget* top = gtk_widget_get_toplevel(target.gobj());
  GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
  focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
  focus->focus_change.send_event = TRUE;
  focus->focus_change.in = TRUE;
  gdk_event_set_device(focus, keyboard());
  gtk_main_do_event(focus);
  gdk_event_free(focus);
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    pressKey(target, gdk_unicode_to_keyval(g_utf8_get_char(p)));
  }
}

}  // namespace testing_support
