#pragma once
// A warning in the error colours with the warning icon, as the backup
// dialogs show next to the passwords.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace tavrin {

// Fills box (horizontal) with the icon and text, wrapped, in error colours.
void buildWarningBox(Gtk::Box& box, Gtk::Label& text, const std::string& message);

}  // namespace tavrin
