#pragma once
// The ringtone import as the operator starts it: the toolkit's chooser for a
// WAV file, the copy into the ringtones folder, the list of imported
// ringtones read again, then what the caller does with the new value.
#include <gtkmm/filechoosernative.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>

#include "platform/async/task.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

// Opens the chooser (kept alive in `chooser`, which the owner holds). Once a
// file is imported and the owner is still there, `imported` gets the stored
// ringtone value; a refused file's reason is shown as an error toast on owner.
void chooseRingtoneToImport(Gtk::Widget& owner, VelkiraElementScope& scope,
                            Glib::RefPtr<Gtk::FileChooserNative>& chooser,
                            std::function<platform::Task<void>(std::string)> imported);

}  // namespace tavrin
