#include "tavrin_sip/src/sip_text.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace tavrin::sip_text {

namespace {

bool isBlankCodePoint(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the character at text[i]; 0 bytes when it is not valid UTF-8.
std::size_t decodeAt(std::string_view text, std::size_t i, char32_t& out) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  std::size_t len = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
  } else {
    return 0;  // no white space lies beyond U+FFFF
  }
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  out = c;
  return len;
}

}  // namespace

std::size_t blankLengthAt(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  char32_t c = 0;
  const std::size_t len = decodeAt(text, i, c);
  return len != 0 && isBlankCodePoint(c) ? len : 0;
}

std::string_view trimBlanks(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t len = blankLengthAt(text, start);
    if (len == 0) break;
    start += len;
  }
  // Walk the tail forwards too: UTF-8 cannot be decoded reliably backwards
  // without re-validating, and these strings are short.
  std::size_t end = start;
  std::size_t i = start;
  while (i < text.size()) {
    const std::size_t len = blankLengthAt(text, i);
    if (len == 0) {
      ++i;
      end = i;
    } else {
      i += len;
    }
  }
  return text.substr(start, end - start);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

std::string lowerForSearch(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  }
  gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string out(down);
  g_free(down);
  return out;
}

std::string asciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace tavrin::sip_text
