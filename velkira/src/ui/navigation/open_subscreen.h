#pragma once
// How a feature opens one of its screens: onto the stack the calling widget
// stands in; from outside any stack (the dialer, the calls panel) onto the
// stack pinned in the workspace, else into a side sheet. The host is found
// from the widget's parents at the moment of the call.
#include <gtkmm/widget.h>

#include "velkira/src/ui/navigation/velkira_stackable.h"

void openSubscreen(Gtk::Widget& context, VelkiraStackablePtr screen);
