#pragma once
// ringtoneKey: the key under which a contact's ringtone is matched to a caller.
// The audio routing builds its map from contacts' numbers with it; the engine
// applies it to the user part of the caller's address.
#include <string>
#include <string_view>

namespace tavrin {

// Trims blanks, drops a leading "sip:" or "sips:" in any case, cuts at the first
// "@", then deletes every blank, "-", ".", "(" and ")".
// "SIP: +54 (11) 4555-1234@pbx" gives "+541145551234".
std::string ringtoneKey(std::string_view value);

}  // namespace tavrin
