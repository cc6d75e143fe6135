#pragma once
// Reading the library's NUL-terminated strings.
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

// Null gives nothing. Otherwise the bytes up to the first NUL, taken as UTF-8
// when they are strictly valid UTF-8, else as Latin-1 (one byte, one character;
// never fails). The result is UTF-8. The pointer is not freed: strings the
// library lends stay the library's (see LinphoneBindings::takeString for those
// it hands over).
std::optional<std::string> readCString(const char* text);

// Whether the bytes are strictly valid UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace tavrin
