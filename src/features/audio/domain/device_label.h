#pragma once
// The display form of a sound device's name: the last parenthesised group at
// the end (one holding no parenthesis itself) and the blanks around it go, the
// rest is trimmed; when nothing is left the whole name shows. So
// "Headset USB (card 2)" shows as "Headset USB" and "(card 2)" stays whole.
#include <string>
#include <string_view>

namespace tavrin {

std::string deviceLabel(std::string_view name);

}  // namespace tavrin
