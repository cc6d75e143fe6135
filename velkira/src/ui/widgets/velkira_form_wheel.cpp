#include "velkira/src/ui/widgets/velkira_form_wheel.h"

#include <gtk/gtk.h>

void VelkiraFormWheel::passToForm(Gtk::ComboBox& dropDown) {
  // Ahead of the drop-down's own handler: that handler is stopped, and the
  // event, unhandled, goes on to the widgets around it, the form's scrolled
  // window among them.
  GtkWidget* widget = GTK_WIDGET(dropDown.gobj());
  dropDown.signal_scroll_event().connect(
      [widget](GdkEventScroll*) {
        g_signal_stop_emission_by_name(widget, "scroll-event");
        return false;
      },
      false);
}
