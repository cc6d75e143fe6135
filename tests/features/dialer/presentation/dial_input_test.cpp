#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/features/dialer/presentation/dialpad.h"
#include "src/features/dialer/presentation/held_keys.h"
#include "src/features/dialer/presentation/number_input.h"

using namespace tavrin;

TEST(DialKeyFor, Table) {
  struct Case {
    unsigned keyval;
    bool control;
    bool meta;
    std::optional<std::string> key;
  } cases[] = {
      {GDK_KEY_5, false, false, "5"},
      {GDK_KEY_0, false, false, "0"},
      {GDK_KEY_9, false, false, "9"},
      {GDK_KEY_asterisk, false, false, "*"},
      {GDK_KEY_numbersign, false, false, "#"},  // Shift+3 on a US layout
      {GDK_KEY_plus, false, false, "+"},
      {GDK_KEY_5, true, false, std::nullopt},  // Ctrl+5
      {GDK_KEY_5, false, true, std::nullopt},  // Meta+5
      {GDK_KEY_KP_5, true, false, std::nullopt},
      {GDK_KEY_KP_0, false, false, "0"},
      {GDK_KEY_KP_7, false, false, "7"},
      {GDK_KEY_KP_9, false, false, "9"},
      {GDK_KEY_KP_Multiply, false, false, "*"},
      {GDK_KEY_KP_Add, false, false, "+"},
      {GDK_KEY_KP_Divide, false, false, std::nullopt},
      {GDK_KEY_KP_Enter, false, false, std::nullopt},
      {GDK_KEY_a, false, false, std::nullopt},
      {GDK_KEY_A, false, false, std::nullopt},
      {GDK_KEY_minus, false, false, std::nullopt},
      {GDK_KEY_space, false, false, std::nullopt},
      {GDK_KEY_Return, false, false, std::nullopt},
      {GDK_KEY_BackSpace, false, false, std::nullopt},
      {GDK_KEY_exclam, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dialKeyFor(c.keyval, c.control, c.meta), c.key)
        << std::hex << c.keyval << " ctrl=" << c.control << " meta=" << c.meta;
  }
}

TEST(InputFormatters, KeepOnlyTheirCharacters) {
  struct Case {
    const InputFormatters* formatters;
    const char* name;
    const char* pasted;
    const char* kept;
  } cases[] = {
      {&dialInputFormatters, "dial", "+54 (11) 4555-1234", "+541145551234"},
      {&dialInputFormatters, "dial", "*72#100", "*72#100"},
      {&dialInputFormatters, "dial", "{1}abcñ٣", "1"},  // no braces, letters or other digits
      {&digitsInputFormatters, "digits", "+54 11-45", "541145"},
      {&digitsInputFormatters, "digits", "#*", ""},
      {&featureCodeInputFormatters, "featureCode", "*72{número}#", "*72{}#"},
      {&featureCodeInputFormatters, "featureCode", "+1 2", "+12"},
      {&portInputFormatters, "port", "50 60", "5060"},
      {&portInputFormatters, "port", "123456", "12345"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.formatters->format(c.pasted), c.kept) << c.name << ": " << c.pasted;
  }
}

TEST(InputFormatters, ThePortFieldRefusesASixthDigit) {
  EXPECT_EQ(portInputFormatters.insertion("5060", "1"), "1");
  EXPECT_EQ(portInputFormatters.insertion("50601", "2"), "");
  EXPECT_EQ(portInputFormatters.insertion("506", "9999"), "99");
  EXPECT_EQ(portInputFormatters.insertion("", "a1b2"), "12");
  // Fields without a length take all they keep.
  EXPECT_EQ(dialInputFormatters.insertion(std::string(40, '1'), "2-3"), "23");
}

TEST(HeldKeys, OnlyTheFirstPressOfAHeldKeyCounts) {
  HeldKeys keys;
  constexpr unsigned five = 14, six = 15;
  EXPECT_TRUE(keys.press(five, 1000));
  // The window system repeats the held key: presses, no release between.
  EXPECT_FALSE(keys.press(five, 1500));
  EXPECT_FALSE(keys.press(five, 1533));
  EXPECT_TRUE(keys.press(six, 1540)) << "another key held at the same time is its own press";
  keys.release(five);
  EXPECT_TRUE(keys.press(five, 1600)) << "pressed again after its release";
  // A release that went to another window: long after, the key counts again.
  EXPECT_TRUE(keys.press(five, 1600 + HeldKeys::kRepeatWindowMs + 1));
  EXPECT_FALSE(keys.press(five, 1600 + HeldKeys::kRepeatWindowMs + 30));
  // Event times wrap around.
  keys.clear();
  EXPECT_TRUE(keys.press(six, 0xFFFFFFF0u));
  EXPECT_FALSE(keys.press(six, 0x10u));
}
