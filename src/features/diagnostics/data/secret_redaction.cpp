#include "src/features/diagnostics/data/secret_redaction.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrin {

namespace {

// One character of a secret: its code point (or the lone byte when the text
// is not valid UTF-8, in which case only the byte forms apply) and its bytes.
struct SecretChar {
  std::uint32_t codePoint = 0;
  bool valid = true;
  std::string bytes;
};

std::vector<SecretChar> charsOf(std::string_view s) {
  std::vector<SecretChar> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t len = lead < 0x80           ? 1
                      : (lead >> 5) == 0x6  ? 2
                      : (lead >> 4) == 0xE  ? 3
                      : (lead >> 3) == 0x1E ? 4
                                            : 0;
    bool ok = len != 0 && i + len <= s.size();
    std::uint32_t cp = len == 1   ? lead
                       : len == 2 ? (lead & 0x1F)
                       : len == 3 ? (lead & 0x0F)
                                  : (lead & 0x07);
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) len = 1;
    out.push_back(SecretChar{ok ? cp : lead, ok, std::string(s.substr(i, len))});
    i += len;
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of exactly n hex digits at text[pos], or -1.
long hexAt(std::string_view text, std::size_t pos, std::size_t n) {
  if (pos + n > text.size()) return -1;
  long v = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const int h = hexValue(text[pos + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

class Matcher {
 public:
  Matcher(std::string_view text, const std::vector<SecretChar>& secret)
      : text_(text), secret_(secret) {}

  // The end of an occurrence of the secret starting at pos, or npos.
  std::size_t matchAt(std::size_t pos) const { return matchFrom(0, pos); }

 private:
  std::size_t matchFrom(std::size_t index, std::size_t pos) const {
    if (index == secret_.size()) return pos;
    const SecretChar& c = secret_[index];
    // As its bytes, each byte as itself or percent-encoded.
    if (std::size_t end = matchBytes(c.bytes, 0, pos, index); end != std::string_view::npos) {
      return end;
    }
    if (!c.valid || pos >= text_.size() || text_[pos] != '\\') return std::string_view::npos;
    // JSON's short escapes.
    const char shortForm = shortEscapeOf(c.codePoint);
    if (shortForm && pos + 1 < text_.size() && text_[pos + 1] == shortForm) {
      if (std::size_t end = matchFrom(index + 1, pos + 2); end != std::string_view::npos)
        return end;
    }
    // JSON's \uXXXX, with a surrogate pair above the basic plane.
    if (pos + 1 < text_.size() && text_[pos + 1] == 'u') {
      if (c.codePoint < 0x10000) {
        if (hexAt(text_, pos + 2, 4) == static_cast<long>(c.codePoint)) {
          return matchFrom(index + 1, pos + 6);
        }
      } else {
        const std::uint32_t v = c.codePoint - 0x10000;
        const long high = 0xD800 + static_cast<long>(v >> 10);
        const long low = 0xDC00 + static_cast<long>(v & 0x3FF);
        if (hexAt(text_, pos + 2, 4) == high && pos + 7 < text_.size() && text_[pos + 6] == '\\' &&
            text_[pos + 7] == 'u' && hexAt(text_, pos + 8, 4) == low) {
          return matchFrom(index + 1, pos + 12);
        }
      }
    }
    return std::string_view::npos;
  }

  std::size_t matchBytes(const std::string& bytes, std::size_t k, std::size_t pos,
                         std::size_t index) const {
    if (k == bytes.size()) return matchFrom(index + 1, pos);
    if (pos >= text_.size()) return std::string_view::npos;
    const auto byte = static_cast<unsigned char>(bytes[k]);
    if (text_[pos] == bytes[k]) {
      if (std::size_t end = matchBytes(bytes, k + 1, pos + 1, index);
          end != std::string_view::npos) {
        return end;
      }
    }
    if (text_[pos] == '%' && hexAt(text_, pos + 1, 2) == byte) {
      return matchBytes(bytes, k + 1, pos + 3, index);
    }
    return std::string_view::npos;
  }

  static char shortEscapeOf(std::uint32_t cp) {
    switch (cp) {
      case '"':
        return '"';
      case '\\':
        return '\\';
      case '/':
        return '/';
      case '\b':
        return 'b';
      case '\f':
        return 'f';
      case '\n':
        return 'n';
      case '\r':
        return 'r';
      case '\t':
        return 't';
      default:
        return 0;
    }
  }

  std::string_view text_;
  const std::vector<SecretChar>& secret_;
};

std::string maskOne(const std::string& text, const std::vector<SecretChar>& secret) {
  const Matcher matcher(text, secret);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    // Every form of a character starts with its first byte, '%' or '\'.
    const bool candidate = c == secret.front().bytes.front() || c == '%' || c == '\\';
    if (candidate) {
      const std::size_t end = matcher.matchAt(pos);
      if (end != std::string_view::npos && end > pos) {
        out += kRedactionMask;
        pos = end;
        continue;
      }
    }
    out += c;
    ++pos;
  }
  return out;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where a header name (lower case, with its colon) starts in line, or npos.
std::size_t findHeader(std::string_view line, std::string_view name) {
  for (std::size_t i = 0; i + name.size() <= line.size(); ++i) {
    std::size_t k = 0;
    while (k < name.size() && lower(line[i + k]) == name[k]) ++k;
    if (k < name.size()) continue;
    // "Proxy-Authorization:" holds "Authorization:"; either way the rest is the same.
    return i + name.size();
  }
  return std::string_view::npos;
}

bool tokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Masks the digest parameters of a header's value (line from start on).
std::string maskDigestParameters(std::string_view line, std::size_t start) {
  static constexpr std::string_view kParameters[] = {"response", "nonce", "cnonce"};
  std::string out(line.substr(0, start));
  std::size_t i = start;
  while (i < line.size()) {
    if (!tokenChar(line[i])) {
      out += line[i++];
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && tokenChar(line[end])) ++end;
    std::string name;
    for (std::size_t k = i; k < end; ++k) name += lower(line[k]);
    out.append(line.substr(i, end - i));
    i = end;
    std::size_t eq = i;
    while (eq < line.size() && (line[eq] == ' ' || line[eq] == '\t')) ++eq;
    const bool secret =
        std::find(std::begin(kParameters), std::end(kParameters), name) != std::end(kParameters);
    if (!secret || eq >= line.size() || line[eq] != '=') continue;
    std::size_t value = eq + 1;
    while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
    out.append(line.substr(i, value - i));
    if (value < line.size() && line[value] == '"') {
      std::size_t close = value + 1;
      while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
      out += '"';
      out += kRedactionMask;
      if (close < line.size()) out += '"';
      i = std::min(close + 1, line.size());
    } else {
      std::size_t close = value;
      while (close < line.size() && line[close] != ',' && line[close] != ' ' &&
             line[close] != '\t' && line[close] != ';' && line[close] != '\r') {
        ++close;
      }
      if (close > value) out += kRedactionMask;
      i = close;
    }
  }
  return out;
}

std::string maskDigestLine(std::string_view line) {
  static constexpr std::string_view kHeaders[] = {"authorization:", "www-authenticate:",
                                                  "proxy-authenticate:"};
  std::size_t start = std::string_view::npos;
  for (std::string_view header : kHeaders) start = std::min(start, findHeader(line, header));
  if (start == std::string_view::npos) return std::string(line);
  return maskDigestParameters(line, start);
}

}  // namespace

std::string redactDigestCredentials(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    out += maskDigestLine(std::string_view(text).substr(pos, end - pos));
    if (!last) out += '\n';
    pos = end + 1;
  }
  return out;
}

std::string redactSecrets(const std::string& text, const std::vector<std::string>& secrets) {
  struct Candidate {
    std::vector<SecretChar> chars;
    std::size_t order;
  };
  std::vector<Candidate> candidates;
  std::vector<std::string> seen;
  for (const std::string& secret : secrets) {
    if (std::find(seen.begin(), seen.end(), secret) != seen.end()) continue;
    seen.push_back(secret);
    auto chars = charsOf(secret);
    if (chars.size() <= 3) continue;
    candidates.push_back({std::move(chars), candidates.size()});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.chars.size() > b.chars.size(); });
  std::string out = text;
  for (const auto& candidate : candidates) out = maskOne(out, candidate.chars);
  return out;
}

}  // namespace tavrin
