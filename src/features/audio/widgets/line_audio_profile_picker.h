#pragma once
// The line's audio-profile dialog, opened from a line row: "Perfil de audio"
// with the line's title, the inherit entry and one entry per profile. Picking
// an entry closes the dialog at once and stores the choice at the line level
// (the inherit entry clears it); "Cancelar" or dismissing changes nothing.
#include <gtkmm/widget.h>

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

// The dialog's width.
inline constexpr int kLineAudioProfilePickerWidth = 400;

// Completes when the dialog has closed and its choice, if any, is stored.
platform::Task<void> showLineAudioProfilePicker(Gtk::Widget& context,
                                                platform::state::Container& container,
                                                std::optional<std::string> centralId,
                                                std::string accountId, std::string description);

}  // namespace tavrin
