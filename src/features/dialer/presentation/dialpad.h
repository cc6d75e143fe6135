#pragma once
// The dial pad's keyboard mapping, shared by the dialer and the in-call keypad.
#include <optional>
#include <string>

namespace tavrin {

// The dial character of a key press, or nothing: nothing while Control or Meta
// is held; the numeric keypad's digits, multiply ("*") and add ("+") whatever
// the layout; else the key's character when it is one of 0-9 * # + (so
// Shift+3 on a layout that prints "#" gives "#"). keyval is GDK's key value of
// the event; meta is true while GDK's Meta or Super modifier is held.
std::optional<std::string> dialKeyFor(unsigned keyval, bool control, bool meta);

}  // namespace tavrin
