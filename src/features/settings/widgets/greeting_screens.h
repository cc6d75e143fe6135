#pragma once
// Opens the answering machine's greeting screens in the stack of `from`: the
// editor (a new greeting or an existing one) and the list. Both the settings
// screen and a line's answering machine open them, with the desktop's file
// chooser and the WAV reader supplied here.
#include <gtkmm/widget.h>

#include <functional>
#include <optional>

#include "platform/state/container.h"
#include "src/features/autoanswer/domain/auto_answer.h"

namespace tavrin {

// saved: called with the greeting once it is stored (before the editor closes).
void openGreetingEditor(platform::state::Container& c, Gtk::Widget& from,
                        std::optional<Greeting> editing,
                        std::function<void(const Greeting&)> saved = {});
void openGreetings(platform::state::Container& c, Gtk::Widget& from);

}  // namespace tavrin
