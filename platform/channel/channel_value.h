#pragma once
// The values that travel over channels: null, bool, 64-bit integer, double,
// UTF-8 string, bytes, lists and string-keyed maps. A bool, an integer and a
// string stay three different kinds end to end, so a receiver can tell
// `true` from `1` from "true".
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class ChannelValue;
using ChannelBytes = std::vector<std::uint8_t>;
using ChannelList = std::vector<ChannelValue>;
using ChannelMap = std::map<std::string, ChannelValue>;

class ChannelValue : public std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                         ChannelBytes, ChannelList, ChannelMap> {
 public:
  using Base = std::variant<std::monostate, bool, std::int64_t, double, std::string, ChannelBytes,
                            ChannelList, ChannelMap>;
  using Base::Base;
  ChannelValue() = default;
  ChannelValue(int v) : Base(static_cast<std::int64_t>(v)) {}
  ChannelValue(const char* s) : Base(std::string(s)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(*this);
  }
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(this);
  }

  // For a map: the member under key, or nullptr (also when this is not a map).
  const ChannelValue* find(const std::string& key) const;
  // For a map: the member under key when it is a string, else nullptr.
  const std::string* findString(const std::string& key) const;

  friend bool operator==(const ChannelValue& a, const ChannelValue& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

}  // namespace platform
