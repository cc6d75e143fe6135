/*
 * Converts a preset to and from JSON without interpreting its partial sections.
 */
#include "velkira/src/config/velkira_preset_definition.h"

using namespace velkira_config;

VelkiraPresetDefinition VelkiraPresetDefinition::fromJson(const VelkiraJson& json) {
  VelkiraPresetDefinition p;
  p.description = readString(json, {"description"}, "");
  // A missing or non-object value is ignored, which leaves the empty object set by the
  // initialiser.
  if (const auto* overrides = valueOf(json, "overrides"); overrides && overrides->is_object()) {
    p.overrides = *overrides;
  }
  return p;
}

VelkiraJson VelkiraPresetDefinition::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["description"] = description;
  j["overrides"] = overrides;
  return j;
}
