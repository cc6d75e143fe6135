/*
 * Decides whether a window fits a device rule and moves that rule to and from JSON; a bound
 * missing from the JSON stays unset and so never rejects a window.
 */
#include "velkira/src/config/velkira_device_match_rule.h"

using namespace velkira_config;

// Each set bound can only reject, so a rule with nothing set fits every window. With minInches 7
// and maxInches 10, windows of 7.0 and 10.0 fit and 10.1 fails.
bool VelkiraDeviceMatchRule::matches(bool portrait, double inches, double dpr,
                                     double shortestSide) const {
  if (minInches && inches < *minInches) return false;
  if (maxInches && inches > *maxInches) return false;
  if (minShortestSide && shortestSide < *minShortestSide) return false;
  if (maxShortestSide && shortestSide > *maxShortestSide) return false;
  if (minDpr && dpr < *minDpr) return false;
  if (maxDpr && dpr > *maxDpr) return false;
  // The comparison is exact, so "any" and "Portrait" both pass through without a condition.
  if (orientation) {
    if (*orientation == "portrait" && !portrait) return false;
    if (*orientation == "landscape" && portrait) return false;
  }
  return true;
}

VelkiraDeviceMatchRule VelkiraDeviceMatchRule::fromJson(const VelkiraJson& json) {
  VelkiraDeviceMatchRule r;
  r.minInches = readOptionalNumber(json, {"minInches"}, std::nullopt);
  r.maxInches = readOptionalNumber(json, {"maxInches"}, std::nullopt);
  r.minShortestSide = readOptionalNumber(json, {"minShortestSide"}, std::nullopt);
  r.maxShortestSide = readOptionalNumber(json, {"maxShortestSide"}, std::nullopt);
  r.minDpr = readOptionalNumber(json, {"minDpr"}, std::nullopt);
  r.maxDpr = readOptionalNumber(json, {"maxDpr"}, std::nullopt);
  r.orientation = readOptionalString(json, {"orientation"}, std::nullopt);
  return r;
}

VelkiraJson VelkiraDeviceMatchRule::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  // Unset bounds get no key, so an empty rule becomes an empty object.
  if (minInches) j["minInches"] = *minInches;
  if (maxInches) j["maxInches"] = *maxInches;
  if (minShortestSide) j["minShortestSide"] = *minShortestSide;
  if (maxShortestSide) j["maxShortestSide"] = *maxShortestSide;
  if (minDpr) j["minDpr"] = *minDpr;
  if (maxDpr) j["maxDpr"] = *maxDpr;
  if (orientation) j["orientation"] = *orientation;
  return j;
}
