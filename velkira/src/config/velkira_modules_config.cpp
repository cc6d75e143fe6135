/*
 * Takes the section whole: a null pointer or JSON null gives the fallback, anything else goes
 * through asObject.
 */
#include "velkira/src/config/velkira_modules_config.h"

using namespace velkira_config;

VelkiraModulesConfig VelkiraModulesConfig::fromJson(const VelkiraJson* json,
                                                    const VelkiraModulesConfig& fallback) {
  if (!json || json->is_null()) return fallback;
  VelkiraModulesConfig m;
  m.modules = asObject(*json, "modules");
  return m;
}
