#pragma once
// The JSON value of configuration documents and the readers' shared rules.
//
// Documents are ordered objects: a merge keeps the base's key order and appends new
// keys at the end, and every writer emits its keys in canonical order.
//
// Reading a key: the first of the listed keys that holds a non-null value decides;
// that value must have the expected type (else a VelkiraConfigError of kind type);
// when no key holds a value the fallback applies.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "velkira/src/config/velkira_config_error.h"

using VelkiraJson = nlohmann::ordered_json;

namespace velkira_config {

using Keys = std::initializer_list<const char*>;

// A key's value found in an object: the key under which it was found and the value.
struct Found {
  const char* key = nullptr;
  const VelkiraJson* value = nullptr;
  explicit operator bool() const { return value != nullptr; }
};

// The first of keys whose value is present and not null.
Found firstValue(const VelkiraJson& obj, Keys keys);
// The value under key, null included; nullptr when the key is missing.
const VelkiraJson* valueOf(const VelkiraJson& obj, const char* key);
// An empty ordered object, for sections that are missing.
const VelkiraJson& emptyObject();

// Conversions of a found value; a wrong type raises a type error naming key.
bool asBool(const VelkiraJson& v, const std::string& key);
double asNumber(const VelkiraJson& v, const std::string& key);
// A JSON integer, or a whole number written with a fraction part (2.0).
int64_t asInteger(const VelkiraJson& v, const std::string& key);
std::string asString(const VelkiraJson& v, const std::string& key);
// An object; anything else raises a type error.
const VelkiraJson& asObject(const VelkiraJson& v, const std::string& key);

bool readBool(const VelkiraJson& obj, Keys keys, bool fallback);
double readNumber(const VelkiraJson& obj, Keys keys, double fallback);
int64_t readInteger(const VelkiraJson& obj, Keys keys, int64_t fallback);
std::string readString(const VelkiraJson& obj, Keys keys, const std::string& fallback);
std::optional<double> readOptionalNumber(const VelkiraJson& obj, Keys keys,
                                         const std::optional<double>& fallback);
std::optional<int64_t> readOptionalInteger(const VelkiraJson& obj, Keys keys,
                                           const std::optional<int64_t>& fallback);
// A key that is present decides, and its null clears; a missing key keeps fallback.
std::optional<int64_t> clearableInteger(const VelkiraJson& obj, const char* key,
                                        const std::optional<int64_t>& fallback);
std::optional<std::string> readOptionalString(const VelkiraJson& obj, Keys keys,
                                              const std::optional<std::string>& fallback);

// The section object under the first of keys that is present and not null; an empty
// object when none is. A section that is not an object raises a type error.
const VelkiraJson& sectionOf(const VelkiraJson& obj, Keys keys);

// A value's text form: a string as it stands, anything else as its JSON text
// (7 -> "7", true -> "true").
std::string textForm(const VelkiraJson& v);
std::string lowerCase(std::string_view text);
std::string trimmed(std::string_view text);

// Deep merge of override over base (both objects): objects merge key by key,
// keyed lists (first element an object with "name" or "id") merge by identity with
// the override's elements first, everything else is replaced.
VelkiraJson deepMerge(const VelkiraJson& base, const VelkiraJson& override);

// Runs read() and names section in front of the path of any configuration error it
// raises, so that errors read "ui.headerBar.showIcon".
template <typename F>
auto inSection(const std::string& section, F&& read) -> decltype(read()) {
  try {
    return read();
  } catch (VelkiraConfigError& error) {
    error.prependPath(section);
    throw;
  }
}

}  // namespace velkira_config
