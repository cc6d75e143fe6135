#pragma once
// Where the keyboard focus goes back to: the control that held it when a
// layer opened, a screen was stacked over it, or the focus fell away. Held
// weakly: a control destroyed meanwhile is simply forgotten, and one that
// has left the window, is hidden, insensitive or can no longer take the
// focus is not given it (the focus then falls back to the shell).
#include <gtkmm/widget.h>

class VelkiraFocusReturn {
 public:
  VelkiraFocusReturn() = default;
  explicit VelkiraFocusReturn(Gtk::Widget* widget);
  ~VelkiraFocusReturn();
  VelkiraFocusReturn(const VelkiraFocusReturn&) = delete;
  VelkiraFocusReturn& operator=(const VelkiraFocusReturn&) = delete;
  VelkiraFocusReturn(VelkiraFocusReturn&& other) noexcept;
  VelkiraFocusReturn& operator=(VelkiraFocusReturn&& other) noexcept;

  // The widget that holds the keyboard focus in the window of anyInWindow now
  // (none when nothing does).
  static VelkiraFocusReturn ofWindow(Gtk::Widget& anyInWindow);

  // The remembered widget while it exists, else none.
  GtkWidget* widget() const { return widget_; }
  // Whether the widget could take the focus now: it exists, stands in a
  // window, is shown on screen, sensitive and focusable.
  bool canRestore() const;
  // Gives the widget the focus back (a text field keeps its selection and
  // cursor: nothing typed next replaces its text). False when it cannot.
  bool restore();
  void forget();

 private:
  void watch(GtkWidget* widget);
  static void onDestroy(GtkWidget* widget, gpointer self);

  GtkWidget* widget_ = nullptr;
  gulong destroyHandler_ = 0;
};
