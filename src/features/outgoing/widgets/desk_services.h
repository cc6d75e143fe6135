#pragma once
// The window's services for the call features: toasts shown over the window
// (toastSinkProvider) and the line picker dialog "Llamar con"
// (linePickerProvider). Every call screen built on a container registers
// itself; the services are installed once, before anything read those
// providers. A toast or the picker shows over the window of a registered
// screen that stands in the window at that moment: the screen that happened
// to be built first or last may be out of it (the calls panel once the last
// call is gone, a section that is not shown), and a widget out of the window
// finds no layer to show on.
#include <gtkmm/widget.h>

#include "platform/state/container.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

void installDeskServices(platform::state::Container& container, Gtk::Widget& context,
                         VelkiraAliveToken alive);

}  // namespace tavrin
