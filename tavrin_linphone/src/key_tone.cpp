#include "tavrin_linphone/src/key_tone.h"

#include "tavrin_linphone/src/c_string.h"

namespace tavrin {

std::optional<char> keyToneCharacter(std::string_view key) {
  if (key.empty() || !isValidUtf8(key)) return std::nullopt;
  const auto lead = static_cast<unsigned char>(key[0]);
  if (lead < 0x80) {
    if (key.size() != 1) return std::nullopt;
    return key[0];
  }
  // Two bytes starting 0xC2 or 0xC3 are U+0080 to U+00FF; anything longer is
  // either above U+00FF or more than one character.
  if (key.size() != 2 || (lead != 0xC2 && lead != 0xC3)) return std::nullopt;
  const auto trail = static_cast<unsigned char>(key[1]);
  return static_cast<char>(((lead & 0x1F) << 6) | (trail & 0x3F));
}

}  // namespace tavrin
