#include "tavrin_linphone/src/line_param.h"

#include "tavrin_linphone/src/c_string.h"

namespace tavrin {

namespace {

bool isLineParamChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

}  // namespace

std::string lineParamValue(std::string_view accountId) {
  std::string out;
  out.reserve(accountId.size());
  std::size_t i = 0;
  while (i < accountId.size()) {
    const auto lead = static_cast<unsigned char>(accountId[i]);
    if (lead < 0x80) {
      out += isLineParamChar(lead) ? static_cast<char>(lead) : '_';
      ++i;
      continue;
    }
    // One "_" per UTF-16 code unit: two for a character outside the BMP (a
    // four-byte sequence), one for any other character or stray byte.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > accountId.size() || !isValidUtf8(accountId.substr(i, length))) length = 1;
    out += length == 4 ? "__" : "_";
    i += length;
  }
  return out;
}

std::string invitedLineParam(std::string_view datagram) {
  constexpr std::string_view kMethod = "INVITE ";
  if (!datagram.starts_with(kMethod)) return "";
  std::string_view uri = datagram.substr(kMethod.size());
  uri = uri.substr(0, uri.find_first_of(" \r\n"));
  constexpr std::string_view kParam = ";zline=";
  const std::size_t at = uri.find(kParam);
  if (at == std::string_view::npos) return "";
  std::string_view value = uri.substr(at + kParam.size());
  return std::string(value.substr(0, value.find_first_of(";?>")));
}

}  // namespace tavrin
