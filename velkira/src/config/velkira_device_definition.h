#pragma once
// A configured device: the profile it stands for (by name), a label, whether it is
// tried, its match rule, its tokens and the partial ui/display sections that apply
// while it is active.
#include <string>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_device_match_rule.h"
#include "velkira/src/config/velkira_device_profile_config.h"

struct VelkiraDeviceDefinition {
  std::string name = "custom";
  std::string label = "custom";
  bool enabled = true;
  VelkiraDeviceMatchRule match;
  VelkiraDeviceProfileConfig tokens;
  VelkiraJson overrides = VelkiraJson::object();

  // The tokens are read over the built-in row of the profile the name names, or over
  // the generic defaults when it names none.
  static VelkiraDeviceDefinition fromJson(const VelkiraJson& json);
  VelkiraJson toJson() const;
};
