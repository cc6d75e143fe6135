/*
 * Parses the handle's sizes and side over a fallback, and writes them back. The side has three
 * outcomes: a named side, no side, or the fallback's.
 */
#include "velkira/src/config/velkira_side_action_bar_collapsible_config.h"

#include <string>

using namespace velkira_config;

VelkiraSideActionBarCollapsibleConfig VelkiraSideActionBarCollapsibleConfig::fromJson(
    const VelkiraJson& json, const VelkiraSideActionBarCollapsibleConfig& fallback) {
  VelkiraSideActionBarCollapsibleConfig c;
  c.handleHeight = readNumber(json, {"handleHeight"}, fallback.handleHeight);
  c.handleOpacity = readNumber(json, {"handleOpacity"}, fallback.handleOpacity);
  c.bottomOffsetPercentage =
      readNumber(json, {"bottomOffsetPercentage"}, fallback.bottomOffsetPercentage);
  // Set first, so that a missing key, a value of another type or an unknown name such as "middle"
  // keeps it.
  c.position = fallback.position;
  if (const auto* p = valueOf(json, "position")) {
    // null, "auto" and "" hand the side to the device profile.
    if (p->is_null()) {
      c.position = std::nullopt;
    } else if (p->is_string()) {
      // Lower case makes "LEFT" and "Left" equal to "left".
      auto name = lowerCase(p->get<std::string>());
      if (name == "auto" || name.empty()) c.position = std::nullopt;
      if (name == "left") c.position = VelkiraSideBarPosition::left;
      if (name == "right") c.position = VelkiraSideBarPosition::right;
    }
  }
  return c;
}

VelkiraJson VelkiraSideActionBarCollapsibleConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["handleHeight"] = handleHeight;
  j["handleOpacity"] = handleOpacity;
  j["bottomOffsetPercentage"] = bottomOffsetPercentage;
  // An absent side is written as no key, which a later read takes as keeping its fallback's side.
  if (position) j["position"] = nameOf(*position);
  return j;
}
