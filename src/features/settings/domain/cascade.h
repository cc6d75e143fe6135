#pragma once
// Cascade<T>: a setting given globally, per central and per line, where the
// most specific level wins. An immutable value: every change returns a new
// cascade (which may share an unchanged map with the old one). Compared by
// identity only, so there is no operator==.
//
// JSON form, members in this order:
//   "global"     the encoded global value; absent when none is set
//   "byCentral"  {central id: encoded value}, always written
//   "byLine"     {line id: encoded value}, always written
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

// In this order; the index is the enum's value.
enum class CascadeLevel { line = 0, central = 1, global = 2 };

// The words the screens put after "de " to say where an inherited value comes
// from: "la línea", "la central", "el general".
const char* labelOf(CascadeLevel level);
// "CascadeLevel.line".
std::string toString(CascadeLevel level);

// A looked-up value and the level that supplied it; no level when the value
// is the caller's built-in fallback.
template <typename T>
struct Resolved {
  T value;
  std::optional<CascadeLevel> level;
};

template <typename T>
class Cascade {
 public:
  using Map = OrderedMap<T>;
  using Key = std::optional<std::string>;

  // The empty cascade: no global value, two empty maps.
  Cascade() : byCentral_(emptyMap()), byLine_(emptyMap()) {}
  Cascade(std::optional<T> global, Map byCentral, Map byLine)
      : global_(std::move(global)),
        byCentral_(std::make_shared<const Map>(std::move(byCentral))),
        byLine_(std::make_shared<const Map>(std::move(byLine))) {}

  const std::optional<T>& global() const { return global_; }
  const Map& byCentral() const { return *byCentral_; }
  const Map& byLine() const { return *byLine_; }

  // The value that applies to a line of that central: the line's, else the
  // central's, else the global one, else the fallback with no level.
  Resolved<T> resolve(const Key& centralId, T fallback, const Key& lineId = std::nullopt) const {
    if (auto v = find(*byLine_, lineId)) return {*v, CascadeLevel::line};
    if (auto v = find(*byCentral_, centralId)) return {*v, CascadeLevel::central};
    if (global_) return {*global_, CascadeLevel::global};
    return {std::move(fallback), std::nullopt};
  }

  // What the level would get if it had no value of its own.
  Resolved<T> inherited(CascadeLevel level, const Key& centralId, T fallback) const {
    switch (level) {
      case CascadeLevel::line:
        return resolve(centralId, std::move(fallback));
      case CascadeLevel::central:
        if (global_) return {*global_, CascadeLevel::global};
        return {std::move(fallback), std::nullopt};
      case CascadeLevel::global:
        break;
    }
    return {std::move(fallback), std::nullopt};
  }

  // The value set at exactly that level for that key (the key is not used at
  // the global level).
  std::optional<T> own(CascadeLevel level, const Key& key) const {
    switch (level) {
      case CascadeLevel::global:
        return global_;
      case CascadeLevel::central:
        return find(*byCentral_, key);
      case CascadeLevel::line:
        return find(*byLine_, key);
    }
    return std::nullopt;
  }

  // A copy with the value set at that level, or removed when value is none. A
  // missing key at the central or line level changes nothing.
  Cascade set(CascadeLevel level, const Key& key, std::optional<T> value) const {
    Cascade next = *this;
    if (level == CascadeLevel::global) {
      next.global_ = std::move(value);
      return next;
    }
    auto& target = level == CascadeLevel::central ? next.byCentral_ : next.byLine_;
    Map copy = *target;
    if (key) {
      if (value) {
        copy[*key] = std::move(*value);
      } else {
        copy.erase(*key);
      }
    }
    target = std::make_shared<const Map>(std::move(copy));
    return next;
  }

  // A copy with every use of the value removed, at every level.
  Cascade without(const T& value) const {
    Cascade next = *this;
    if (next.global_ && *next.global_ == value) next.global_.reset();
    next.byCentral_ = std::make_shared<const Map>(filtered(*byCentral_, value));
    next.byLine_ = std::make_shared<const Map>(filtered(*byLine_, value));
    return next;
  }

  // encode: const T& -> JSON value.
  template <typename Encode>
  nlohmann::ordered_json toJson(Encode encode) const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (global_) out["global"] = encode(*global_);
    out["byCentral"] = encodeMap(*byCentral_, encode);
    out["byLine"] = encodeMap(*byLine_, encode);
    return out;
  }

  // decode: const JSON value& -> std::optional<T>; it is also handed a null
  // value for an absent "global" and must answer none for it. Map members
  // that decode to none are dropped; a map member that is not an object reads
  // as an empty map.
  template <typename Json, typename Decode>
  static Cascade fromJson(const Json& json, Decode decode) {
    if (!json.is_object()) return Cascade();
    const Json none;
    auto globalIt = json.find("global");
    std::optional<T> global = decode(globalIt == json.end() ? none : *globalIt);
    return Cascade(std::move(global), decodeMap(json, "byCentral", decode),
                   decodeMap(json, "byLine", decode));
  }

 private:
  static std::shared_ptr<const Map> emptyMap() {
    static const std::shared_ptr<const Map> empty = std::make_shared<const Map>();
    return empty;
  }

  static std::optional<T> find(const Map& map, const Key& key) {
    if (!key) return std::nullopt;
    auto it = map.find(*key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }

  static Map filtered(const Map& map, const T& value) {
    Map out;
    for (const auto& [k, v] : map) {
      if (!(v == value)) out[k] = v;
    }
    return out;
  }

  template <typename Encode>
  static nlohmann::ordered_json encodeMap(const Map& map, Encode& encode) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [k, v] : map) out[k] = encode(v);
    return out;
  }

  template <typename Json, typename Decode>
  static Map decodeMap(const Json& json, const char* name, Decode& decode) {
    Map out;
    auto it = json.find(name);
    if (it == json.end() || !it->is_object()) return out;
    for (const auto& [k, v] : it->items()) {
      if (std::optional<T> decoded = decode(v)) out[k] = std::move(*decoded);
    }
    return out;
  }

  std::optional<T> global_;
  std::shared_ptr<const Map> byCentral_;
  std::shared_ptr<const Map> byLine_;
};

}  // namespace tavrin
