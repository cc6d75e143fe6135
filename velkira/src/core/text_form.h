#pragma once
// The text form of a value, as debug lines and Result's text form print it.
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

namespace velkira_text {

template <typename T>
concept HasToString = requires(const T& v) {
  { v.toString() } -> std::convertible_to<std::string>;
};

template <typename T>
std::string textOf(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    std::ostringstream out;
    out << v;
    return out.str();
  } else if constexpr (HasToString<T>) {
    return v.toString();
  } else if constexpr (requires { typename T::value_type; v.has_value(); }) {
    return v ? textOf(*v) : std::string("null");
  } else {
    return "Instance";
  }
}

}  // namespace velkira_text
