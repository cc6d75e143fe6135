#pragma once
// AsyncValue<T>: a value that an engine query delivers later: loading, then
// either the value or the error's text.
#include <optional>
#include <string>

namespace tavrin {

template <typename T>
struct AsyncValue {
  bool loading = true;
  std::optional<T> value;
  std::optional<std::string> error;

  // The value, or an empty one while loading or after an error.
  T valueOrEmpty() const { return value.value_or(T{}); }
  bool operator==(const AsyncValue&) const = default;
};

}  // namespace tavrin
