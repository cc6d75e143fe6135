#pragma once
// An engine named by a storage strategy: the engine's kind and its settings. In a
// document either the value name ("sqlite") or {"name": "sqlite", "settings": {...}}.
#include "velkira/src/config/config_json.h"

template <typename Engine>
struct StrategyEngineRef {
  using Parser = Engine (*)(const VelkiraJson& value, Engine fallback);

  Engine engine{};
  // Always an object; empty when the document gives none.
  VelkiraJson settings = VelkiraJson::object();

  // value may be null (absent). The fallback contributes only the engine kind, never
  // settings.
  static StrategyEngineRef fromJson(const VelkiraJson& value, Parser parse, Engine fallback) {
    StrategyEngineRef ref;
    ref.engine = fallback;
    if (value.is_string()) {
      ref.engine = parse(value, fallback);
    } else if (value.is_object()) {
      auto name = velkira_config::firstValue(value, {"name"});
      const VelkiraJson* kind = name ? name.value : velkira_config::valueOf(value, "type");
      ref.engine = kind ? parse(*kind, fallback) : fallback;
      if (const auto* s = velkira_config::valueOf(value, "settings"); s && s->is_object()) {
        ref.settings = *s;
      }
    }
    return ref;
  }

  VelkiraJson toJson() const {
    if (settings.empty()) return nameOf(engine);
    VelkiraJson j = VelkiraJson::object();
    j["name"] = nameOf(engine);
    j["settings"] = settings;
    return j;
  }
};
