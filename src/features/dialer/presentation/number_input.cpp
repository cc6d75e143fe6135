#include "src/features/dialer/presentation/number_input.h"

namespace tavrin {

namespace {

// Characters of UTF-8 text: every byte that does not continue a sequence.
std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

bool InputFormatters::keeps(char32_t character) const {
  return character < 0x80 && allowed_.find(static_cast<char>(character)) != std::string_view::npos;
}

std::string InputFormatters::format(std::string_view text) const {
  return insertion({}, text);
}

std::string InputFormatters::insertion(std::string_view current, std::string_view inserted) const {
  std::size_t room = std::string::npos;
  if (maxLength_) {
    const std::size_t held = characterCount(current);
    room = held >= *maxLength_ ? 0 : *maxLength_ - held;
  }
  std::string kept;
  // Every kept character is ASCII, so the bytes of other characters (all at
  // 0x80 and above) are dropped one by one with them.
  for (unsigned char byte : inserted) {
    if (kept.size() >= room) break;
    if (keeps(byte)) kept.push_back(static_cast<char>(byte));
  }
  return kept;
}

}  // namespace tavrin
