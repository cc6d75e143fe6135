#include "velkira/src/config/config_json.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>

namespace velkira_config {

namespace {

// What a value is, for the error text; the value itself is never shown.
std::string kindOf(const VelkiraJson& v) {
  if (v.is_null()) return "null";
  if (v.is_boolean()) return "un valor lógico";
  if (v.is_number_float()) return "un número con decimales";
  if (v.is_number()) return "un número";
  if (v.is_string()) return "un texto";
  if (v.is_array()) return "una lista";
  if (v.is_object()) return "un objeto";
  return "un valor binario";
}

[[noreturn]] void typeError(const std::string& key, const char* expected, const VelkiraJson& v) {
  throw VelkiraConfigError(VelkiraConfigError::Kind::type, key,
                           std::string("debe ser ") + expected + " y tiene " + kindOf(v));
}

}  // namespace

Found firstValue(const VelkiraJson& obj, Keys keys) {
  if (!obj.is_object()) return {};
  for (const char* key : keys) {
    auto it = obj.find(key);
    if (it != obj.end() && !it->is_null()) return {key, &*it};
  }
  return {};
}

const VelkiraJson* valueOf(const VelkiraJson& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const VelkiraJson& emptyObject() {
  static const VelkiraJson empty = VelkiraJson::object();
  return empty;
}

bool asBool(const VelkiraJson& v, const std::string& key) {
  if (!v.is_boolean()) typeError(key, "un valor lógico (true o false)", v);
  return v.get<bool>();
}

double asNumber(const VelkiraJson& v, const std::string& key) {
  if (!v.is_number()) typeError(key, "un número", v);
  return v.get<double>();
}

int64_t asInteger(const VelkiraJson& v, const std::string& key) {
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      throw VelkiraConfigError(VelkiraConfigError::Kind::type, key,
                               "debe ser un número entero y es demasiado grande");
    }
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    // 2^63 is the first double past the range of a 64-bit integer.
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 &&
        d < 9223372036854775808.0) {
      return static_cast<int64_t>(d);
    }
  }
  typeError(key, "un número entero", v);
}

std::string asString(const VelkiraJson& v, const std::string& key) {
  if (!v.is_string()) typeError(key, "un texto", v);
  return v.get<std::string>();
}

const VelkiraJson& asObject(const VelkiraJson& v, const std::string& key) {
  if (!v.is_object()) typeError(key, "un objeto", v);
  return v;
}

bool readBool(const VelkiraJson& obj, Keys keys, bool fallback) {
  auto f = firstValue(obj, keys);
  return f ? asBool(*f.value, f.key) : fallback;
}

double readNumber(const VelkiraJson& obj, Keys keys, double fallback) {
  auto f = firstValue(obj, keys);
  return f ? asNumber(*f.value, f.key) : fallback;
}

int64_t readInteger(const VelkiraJson& obj, Keys keys, int64_t fallback) {
  auto f = firstValue(obj, keys);
  return f ? asInteger(*f.value, f.key) : fallback;
}

std::string readString(const VelkiraJson& obj, Keys keys, const std::string& fallback) {
  auto f = firstValue(obj, keys);
  return f ? asString(*f.value, f.key) : fallback;
}

std::optional<double> readOptionalNumber(const VelkiraJson& obj, Keys keys,
                                         const std::optional<double>& fallback) {
  auto f = firstValue(obj, keys);
  return f ? std::optional<double>(asNumber(*f.value, f.key)) : fallback;
}

std::optional<int64_t> clearableInteger(const VelkiraJson& json, const char* key,
                                        const std::optional<int64_t>& fallback) {
  const auto* v = valueOf(json, key);
  if (!v) return fallback;
  if (v->is_null()) return std::nullopt;
  return asInteger(*v, key);
}

std::optional<int64_t> readOptionalInteger(const VelkiraJson& obj, Keys keys,
                                           const std::optional<int64_t>& fallback) {
  auto f = firstValue(obj, keys);
  return f ? std::optional<int64_t>(asInteger(*f.value, f.key)) : fallback;
}

std::optional<std::string> readOptionalString(const VelkiraJson& obj, Keys keys,
                                              const std::optional<std::string>& fallback) {
  auto f = firstValue(obj, keys);
  return f ? std::optional<std::string>(asString(*f.value, f.key)) : fallback;
}

const VelkiraJson& sectionOf(const VelkiraJson& obj, Keys keys) {
  auto f = firstValue(obj, keys);
  if (!f) return emptyObject();
  return asObject(*f.value, f.key);
}

std::string textForm(const VelkiraJson& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump(-1, ' ', false, VelkiraJson::error_handler_t::replace);
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string trimmed(std::string_view text) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

namespace {

bool hasIdentityKey(const VelkiraJson& element) {
  return element.is_object() && (element.contains("name") || element.contains("id"));
}

bool isKeyed(const VelkiraJson& base, const VelkiraJson& override) {
  return (!base.empty() && hasIdentityKey(base.front())) ||
         (!override.empty() && hasIdentityKey(override.front()));
}

// The text form of a present, non-null value under key.
std::optional<std::string> keyText(const VelkiraJson& element, const char* key) {
  auto it = element.find(key);
  if (it == element.end() || it->is_null()) return std::nullopt;
  return textForm(*it);
}

// "name" when present and not null, else "id"; compared by text form so that an
// id 7 matches an id "7".
std::optional<std::string> identityOf(const VelkiraJson& element) {
  if (!element.is_object()) return std::nullopt;
  if (auto name = keyText(element, "name")) return name;
  return keyText(element, "id");
}

VelkiraJson keyedMerge(const VelkiraJson& base, const VelkiraJson& override) {
  VelkiraJson out = VelkiraJson::array();
  std::set<std::string> remembered;
  std::set<size_t> matched;
  for (const auto& element : override) {
    if (!element.is_object()) continue;
    auto identity = identityOf(element);
    if (!identity) {
      out.push_back(element);
      continue;
    }
    remembered.insert(*identity);
    bool found = false;
    for (size_t i = 0; i < base.size(); ++i) {
      const auto& candidate = base[i];
      if (!candidate.is_object()) continue;
      if (keyText(candidate, "name") == identity || keyText(candidate, "id") == identity) {
        out.push_back(deepMerge(candidate, element));
        matched.insert(i);
        found = true;
        break;
      }
    }
    if (!found) out.push_back(element);
  }
  // A base element found by its other key ({"id": "midnight", "name": "Medianoche"}
  // matched by "midnight") is the one merged above, so it is not added a second time.
  for (size_t i = 0; i < base.size(); ++i) {
    auto identity = identityOf(base[i]);
    if (!identity || matched.count(i) || remembered.count(*identity)) continue;
    out.push_back(base[i]);
  }
  return out;
}

}  // namespace

VelkiraJson deepMerge(const VelkiraJson& base, const VelkiraJson& override) {
  VelkiraJson result = base.is_object() ? base : VelkiraJson::object();
  if (!override.is_object()) return result;
  for (const auto& [key, value] : override.items()) {
    auto it = result.find(key);
    if (value.is_object() && it != result.end() && it->is_object()) {
      *it = deepMerge(*it, value);
    } else if (value.is_array() && it != result.end() && it->is_array() && isKeyed(*it, value)) {
      *it = keyedMerge(*it, value);
    } else {
      result[key] = value;
    }
  }
  return result;
}

}  // namespace velkira_config
