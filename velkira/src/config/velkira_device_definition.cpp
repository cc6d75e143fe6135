/*
 * Turns one configured device between JSON and its struct; the name is read first because the
 * default label and the base for the tokens both depend on it.
 */
#include "velkira/src/config/velkira_device_definition.h"

using namespace velkira_config;

VelkiraDeviceDefinition VelkiraDeviceDefinition::fromJson(const VelkiraJson& json) {
  VelkiraDeviceDefinition d;
  d.name = readString(json, {"name", "id"}, "custom");
  d.label = readString(json, {"label"}, d.name);
  d.enabled = readBool(json, {"enabled"}, true);
  const VelkiraJson& match = sectionOf(json, {"match"});
  d.match = inSection("match", [&] { return VelkiraDeviceMatchRule::fromJson(match); });
  // An object read from "uiOverrides" is written back by toJson as "overrides".
  if (auto overrides = firstValue(json, {"overrides", "uiOverrides"})) {
    d.overrides = asObject(*overrides.value, overrides.key);
  }
  // A name such as "kiosk" finds no profile, so missing tokens come from the generic defaults, for
  // example buttonHeight 48 and not tabletLandscape's 56.
  auto profile = deviceProfileNamed(d.name);
  auto base =
      profile ? VelkiraDeviceProfileConfig::builtIn(*profile) : VelkiraDeviceProfileConfig();
  const VelkiraJson& tokens = sectionOf(json, {"tokens"});
  d.tokens =
      inSection("tokens", [&] { return VelkiraDeviceProfileConfig::fromJson(tokens, base); });
  return d;
}

VelkiraJson VelkiraDeviceDefinition::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["name"] = name;
  j["label"] = label;
  j["enabled"] = enabled;
  j["match"] = match.toJson();
  j["tokens"] = tokens.toJson();
  if (!overrides.empty()) j["overrides"] = overrides;
  return j;
}
