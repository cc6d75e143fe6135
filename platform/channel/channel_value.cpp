/*
 * Looks up map members without throwing: a value of another kind, a missing key or, in findString,
 * a non-string member gives nullptr.
 */
#include "platform/channel/channel_value.h"

namespace platform {

const ChannelValue* ChannelValue::find(const std::string& key) const {
  const auto* map = getIf<ChannelMap>();
  if (!map) return nullptr;
  auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

const std::string* ChannelValue::findString(const std::string& key) const {
  const auto* member = find(key);
  return member ? member->getIf<std::string>() : nullptr;
}

}  // namespace platform
