#pragma once
// The input filters of number fields: typed or pasted text keeps only the
// allowed characters (and, where a field has one, only as much as fits its
// length); everything else is dropped without a message.
//
// A text field applies insertion() to what the user types or pastes, against
// the text it already holds (with the selection already removed).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

class InputFormatters {
 public:
  // allowed: the kept characters, all ASCII; maxLength counts characters.
  constexpr explicit InputFormatters(std::string_view allowed,
                                     std::optional<std::size_t> maxLength = std::nullopt)
      : allowed_(allowed), maxLength_(maxLength) {}

  bool keeps(char32_t character) const;
  const std::optional<std::size_t>& maxLength() const { return maxLength_; }

  // The text with only the kept characters, cut to the length.
  std::string format(std::string_view text) const;
  // The part of an insertion that a field holding current takes: its kept
  // characters, no more than the length leaves room for.
  std::string insertion(std::string_view current, std::string_view inserted) const;

 private:
  std::string_view allowed_;
  std::optional<std::size_t> maxLength_;
};

// The dialer's number, the transfer target and a feature code's argument: 0-9 * # +.
inline constexpr InputFormatters dialInputFormatters{"0123456789*#+"};
// Decimal digits only.
inline constexpr InputFormatters digitsInputFormatters{"0123456789"};
// A port: decimal digits, at most 5.
inline constexpr InputFormatters portInputFormatters{"0123456789", 5};
// A feature code: 0-9 * # + and the argument braces { }.
inline constexpr InputFormatters featureCodeInputFormatters{"0123456789*#+{}"};

}  // namespace tavrin
