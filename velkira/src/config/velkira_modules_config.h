#pragma once
// The modules section, "modules": the whole object, kept as it stands. The module
// registry does not consult it.
#include "velkira/src/config/config_json.h"

struct VelkiraModulesConfig {
  VelkiraJson modules = VelkiraJson::object();

  // A missing or null section returns the fallback itself.
  static VelkiraModulesConfig fromJson(const VelkiraJson* json,
                                       const VelkiraModulesConfig& fallback);
  VelkiraJson toJson() const { return modules; }
};
