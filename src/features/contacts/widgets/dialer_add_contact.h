#pragma once
// What the dialer's "Agregar a la agenda" opens: the form of a new contact
// with the dialed number, in the dialer's stack. Installed by whoever builds
// the dialer, so the dialer does not depend on the contacts.
#include <gtkmm/widget.h>

#include "platform/state/container.h"

namespace tavrin {

// context: the dialer; while it is gone the button opens nothing.
void installDialerAddContact(platform::state::Container& container, Gtk::Widget& context);

}  // namespace tavrin
