// Which character a dial-pad key asks the library to sound.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tavrin_linphone/src/key_tone.h"

using tavrin::keyToneCharacter;

TEST(KeyTone, AnyOneCharacterKeyGivesItsCode) {
  struct Case {
    std::string key;
    std::optional<char> tone;
  };
  const Case cases[] = {
      // The dial pad's own keys.
      {"#", '#'},
      {"5", '5'},
      {"*", '*'},
      {"D", 'D'},
      // Any other single character goes to the library as well.
      {"x", 'x'},
      {"+", '+'},
      {" ", ' '},
      {std::string(1, '\0'), '\0'},
      {"\xC2\x80", static_cast<char>(0x80)},  // U+0080, the first two-byte one
      {"ñ", static_cast<char>(0xF1)},
      {"ÿ", static_cast<char>(0xFF)},
      // Not one character, or not one that fits the library's 8-bit character.
      {"", std::nullopt},
      {"12", std::nullopt},
      {std::string("1\0", 2), std::nullopt},
      {"ñn", std::nullopt},
      {"ģ", std::nullopt},  // U+0123: its low byte would sound as "#"
      {"€", std::nullopt},
      {"😀", std::nullopt},
      {"\xF1", std::nullopt},      // a Latin-1 byte: not UTF-8
      {"\xC3", std::nullopt},      // a cut sequence
      {"\xC1\xB1", std::nullopt},  // an overlong "q"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyToneCharacter(c.key), c.tone) << testing::PrintToString(c.key);
  }
}
