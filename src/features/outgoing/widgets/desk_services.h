#pragma once
// The window's services for the call features: toasts shown over the window
// (toastSinkProvider) and the line picker dialog "Llamar con"
// (linePickerProvider). Installed by the first call screen built on a
// container, before anything read those providers; both show over the
// window of that screen while it lives, and do nothing after.
#include <gtkmm/widget.h>

#include "platform/state/container.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

void installDeskServices(platform::state::Container& container, Gtk::Widget& context,
                         VelkiraAliveToken alive);

}  // namespace tavrin
