#pragma once
// The report's two ways out as the screens run them: copying it to the
// clipboard and saving it through the platform's save dialog, each telling
// the operator with a toast while the screen that asked is still shown.
#include <gtkmm/widget.h>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

// Builds the report, puts it on the clipboard as plain text and shows
// "Log copiado". context: a widget of the screen; alive: its scope's token.
platform::Task<void> copyDiagnostics(Gtk::Widget& context, platform::state::Container& container,
                                     VelkiraAliveToken alive);

// Builds the report and saves it where the operator chooses: "Log exportado",
// nothing when cancelled, "No se pudo exportar: …" on failure.
platform::Task<void> exportDiagnostics(Gtk::Widget& context, platform::state::Container& container,
                                       VelkiraAliveToken alive);

}  // namespace tavrin
