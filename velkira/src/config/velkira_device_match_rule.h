#pragma once
// When a device definition fits the window: inclusive bounds on the logical
// diagonal (inches), the shortest side (logical pixels) and the pixel ratio, and an
// orientation. An absent bound sets no condition.
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"

struct VelkiraDeviceMatchRule {
  std::optional<double> minInches;
  std::optional<double> maxInches;
  std::optional<double> minShortestSide;
  std::optional<double> maxShortestSide;
  std::optional<double> minDpr;
  std::optional<double> maxDpr;
  // "portrait", "landscape" or "any"; other texts set no condition.
  std::optional<std::string> orientation;

  bool matches(bool portrait, double inches, double dpr, double shortestSide) const;

  static VelkiraDeviceMatchRule fromJson(const VelkiraJson& json);
  VelkiraJson toJson() const;
};
