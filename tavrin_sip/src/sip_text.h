#pragma once
// Small text helpers shared by the engine's value types. "Blank" means any
// Unicode white-space character (the ASCII ones, no-break spaces, the
// typographic spaces, line and paragraph separators, the byte-order mark),
// because numbers are often pasted from documents and web pages.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::sip_text {

// The number of bytes of the UTF-8 white-space character at text[i], or 0 when
// the character there is not white space (or not valid UTF-8).
std::size_t blankLengthAt(std::string_view text, std::size_t i);

// text without the blanks at its start and end.
std::string_view trimBlanks(std::string_view text);

// Whether text starts with prefix, letters compared without regard to ASCII case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Lower case for searching and sorting names: every letter of valid UTF-8
// text ("ÁREA" finds "área"), ASCII letters alone in anything else.
std::string lowerForSearch(std::string_view text);

// text with its ASCII letters in upper case, every other byte as it was (DTMF
// digits, codec names).
std::string asciiUpper(std::string text);

}  // namespace tavrin::sip_text
