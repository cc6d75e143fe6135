#pragma once
// The dial pad's key tone: which character the library is asked to play.
#include <optional>
#include <string_view>

namespace tavrin {

// How long a key tone sounds, in milliseconds.
inline constexpr int kKeyToneMs = 120;

// The character handed to linphone_core_play_dtmf for a key: any key that is
// exactly one character (one UTF-8 code point) whose code fits the library's
// 8-bit character, that is up to U+00FF ("#" is '#', "ñ" is 0xF1). Nothing for
// an empty key, more than one character, bytes that are not UTF-8, or a
// character above U+00FF: its low byte would name another key (U+0123 would
// sound as "#").
std::optional<char> keyToneCharacter(std::string_view key);

}  // namespace tavrin
