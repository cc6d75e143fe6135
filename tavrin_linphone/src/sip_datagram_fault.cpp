#include "tavrin_linphone/src/sip_datagram_fault.h"

#include <algorithm>

namespace tavrin {

namespace {

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isContentLengthName(std::string_view name) {
  constexpr std::string_view kLong = "content-length";
  auto sameLetter = [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  };
  if (name.size() == 1) return sameLetter(name[0], 'l');  // the compact form
  return name.size() == kLong.size() &&
         std::equal(name.begin(), name.end(), kLong.begin(), sameLetter);
}

}  // namespace

std::optional<std::string> sipDatagramFault(std::string_view datagram) {
  if (datagram.empty()) return "un datagrama vacío";
  // Blank lines before the start line are allowed, and alone they are a keep-alive.
  const std::size_t start = datagram.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return std::nullopt;

  const std::size_t headersEnd = datagram.find("\r\n\r\n", start);
  if (headersEnd == std::string_view::npos) {
    return "los encabezados no terminan en una línea en blanco";
  }
  const std::string_view headers = datagram.substr(0, headersEnd);
  if (headers.find('\0') != std::string_view::npos) return "un byte NUL en los encabezados";

  const std::size_t bodyBytes = datagram.size() - headersEnd - 4;
  // The start line holds no colon before its first blank; continuation lines
  // (starting with a blank) belong to the header above them.
  std::size_t at = start;
  while (at < headers.size()) {
    std::size_t eol = headers.find("\r\n", at);
    if (eol == std::string_view::npos) eol = headers.size();
    const std::string_view line = headers.substr(at, eol - at);
    at = eol + 2;
    if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isContentLengthName(trimmed(line.substr(0, colon)))) {
      continue;
    }
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (value.empty() || value.size() > 9 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return "un Content-Length ilegible";
    }
    std::size_t declared = 0;
    for (char c : value) declared = declared * 10 + static_cast<std::size_t>(c - '0');
    if (declared > bodyBytes) {
      return "declara " + std::to_string(declared) + " bytes de cuerpo y trae " +
             std::to_string(bodyBytes);
    }
  }
  return std::nullopt;
}

}  // namespace tavrin
