#include "platform/tray/gtk_tray_window.h"

namespace platform {

GtkTrayWindow::GtkTrayWindow(GtkWindow* window) {
  if (window) follow(window);
}

GtkTrayWindow::~GtkTrayWindow() {
  if (!window_) return;
  if (deleteHandler_) g_signal_handler_disconnect(window_, deleteHandler_);
  if (stateHandler_) g_signal_handler_disconnect(window_, stateHandler_);
  g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

void GtkTrayWindow::follow(GtkWindow* window) const {
  window_ = window;
  // Cleared by GObject when the window is finalised.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

GtkWindow* GtkTrayWindow::window() const {
  if (window_) return window_;
  GApplication* app = g_application_get_default();
  if (!app || !GTK_IS_APPLICATION(app)) return nullptr;
  GList* windows = gtk_application_get_windows(GTK_APPLICATION(app));
  if (!windows) return nullptr;
  // The list is most recently focused first: the main window is the oldest.
  follow(GTK_WINDOW(g_list_last(windows)->data));
  return window_;
}

bool GtkTrayWindow::available() const {
  return window() != nullptr;
}

bool GtkTrayWindow::visible() const {
  GtkWindow* w = window();
  return w && gtk_widget_get_visible(GTK_WIDGET(w));
}

void GtkTrayWindow::show() {
  GtkWindow* w = window();
  if (!w) return;
  // Before it is mapped: a window hidden while still minimized (the window
  // manager had not yet answered the restore) remembers that state and would
  // be mapped minimized again, which the operator sees as a click that did
  // nothing; mapped minimized, it also reads as a new minimize.
  gtk_window_deiconify(w);
  gtk_widget_show(GTK_WIDGET(w));
  gtk_window_present(w);
}

void GtkTrayWindow::hide() {
  if (GtkWindow* w = window()) gtk_widget_hide(GTK_WIDGET(w));
}

void GtkTrayWindow::restoreAndHide() {
  GtkWindow* w = window();
  if (!w) return;
  gtk_window_deiconify(w);
  gtk_widget_hide(GTK_WIDGET(w));
  // The restore above is only a request: hidden before the window manager
  // answered it, the window still counts as minimized. Hidden, it is
  // restored at once.
  gtk_window_deiconify(w);
}

void GtkTrayWindow::requestClose() {
  if (GtkWindow* w = window()) gtk_window_close(w);
}

bool GtkTrayWindow::listen(std::function<bool()> onCloseRequested,
                           std::function<void()> onMinimized) {
  onCloseRequested_ = std::move(onCloseRequested);
  onMinimized_ = std::move(onMinimized);
  GtkWindow* w = window();
  if (!w) return false;
  if (!deleteHandler_) {
    deleteHandler_ = g_signal_connect(
        w, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
          auto* self = static_cast<GtkTrayWindow*>(data);
          return self->onCloseRequested_ && self->onCloseRequested_() ? TRUE : FALSE;
        }),
        this);
    stateHandler_ = g_signal_connect(
        w, "window-state-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
          auto* self = static_cast<GtkTrayWindow*>(data);
          if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
              (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) && self->onMinimized_) {
            self->onMinimized_();
          }
          return FALSE;
        }),
        this);
  }
  return true;
}

}  // namespace platform
