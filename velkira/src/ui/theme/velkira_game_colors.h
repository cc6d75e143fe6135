/*
 * Groups five accents with fixed light and dark sets and a blend between sets.
 */
#pragma once
// Five accent colours the framework's themes carry for game-like screens.
#include "velkira/src/ui/theme/velkira_color.h"

struct VelkiraGameColors {
  VelkiraColor info;
  VelkiraColor danger;
  VelkiraColor success;
  VelkiraColor neutral;
  VelkiraColor highlight;

  static VelkiraGameColors lightSet() {
    // Filled by position, so reordering the fields means reordering both sets and the result of
    // lerp.
    return {0xFF1E88E5, 0xFFE53935, 0xFF28A745, 0xFF757575, 0xFFFFB300};
  }
  static VelkiraGameColors darkSet() {
    return {0xFF42A5F5, 0xFFEF5350, 0xFF00E676, 0xFF9E9E9E, 0xFFFFCA28};
  }

  VelkiraGameColors lerp(const VelkiraGameColors* other, double t) const;

  bool operator==(const VelkiraGameColors&) const = default;
};
