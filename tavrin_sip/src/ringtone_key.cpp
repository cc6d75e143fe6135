#include "tavrin_sip/src/ringtone_key.h"

#include "tavrin_sip/src/sip_text.h"

namespace tavrin {

std::string ringtoneKey(std::string_view value) {
  std::string_view v = sip_text::trimBlanks(value);
  if (sip_text::startsWithIgnoringCase(v, "sip:")) {
    v.remove_prefix(4);
  } else if (sip_text::startsWithIgnoringCase(v, "sips:")) {
    v.remove_prefix(5);
  }
  v = v.substr(0, v.find('@'));
  std::string key;
  key.reserve(v.size());
  for (std::size_t i = 0; i < v.size();) {
    if (const std::size_t blank = sip_text::blankLengthAt(v, i); blank != 0) {
      i += blank;
      continue;
    }
    const char c = v[i++];
    if (c == '-' || c == '.' || c == '(' || c == ')') continue;
    key.push_back(c);
  }
  return key;
}

}  // namespace tavrin
