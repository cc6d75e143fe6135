#pragma once
// The feature-code picker: a dialog listing the codes a central's line can
// use, of one kind, with a search; a code that needs a value asks for it.
// Callers: the dialer's "Códigos PBX" chip (dial codes, placed as a call) and
// the call card's "Códigos en llamada" (in-call codes, sent as tones).
#include <gtkmm/widget.h>

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/feature_codes/domain/feature_code.h"

namespace tavrin {

// The text to dial or send, or none when the operator cancelled.
platform::Task<std::optional<std::string>> pickFeatureCode(Gtk::Widget& context,
                                                           platform::state::Container& container,
                                                           std::optional<std::string> centralId,
                                                           FeatureCodeKind kind);

// Puts the picker behind the dialer's "Códigos PBX" chip
// (dialerFeatureCodePickerProvider), shown over context, the latest dialer
// installed on the container, while it lives.
void installDialerFeatureCodePicker(platform::state::Container& container, Gtk::Widget& context);

// Asks for the value of the code's "{}"; the code resolved with it, or none.
platform::Task<std::optional<std::string>> askFeatureCodeArgument(Gtk::Widget& context,
                                                                  FeatureCode code);

}  // namespace tavrin
