#pragma once
// A named preset of the configuration: a description and partial sections that the
// preset would apply ({"storage": {...}} is compiled into a storage configuration).
#include <string>

#include "velkira/src/config/config_json.h"

struct VelkiraPresetDefinition {
  std::string description;
  VelkiraJson overrides = VelkiraJson::object();

  static VelkiraPresetDefinition fromJson(const VelkiraJson& json);
  VelkiraJson toJson() const;
};
