#pragma once
// One text style of the theme. Unset fields inherit from the surrounding style.
#include <optional>
#include <string>

#include "velkira/src/ui/theme/velkira_color.h"

struct VelkiraTextStyle {
  bool inherit = true;
  std::optional<double> fontSize;  // logical pixels, before the profile's font scale
  std::optional<int> fontWeight;   // 100 to 900
  std::optional<double> letterSpacing;
  std::optional<VelkiraColor> color;
  std::optional<std::string> fontFamily;

  // The fields set in `other` win; the rest stay.
  VelkiraTextStyle merge(const VelkiraTextStyle& other) const;

  bool operator==(const VelkiraTextStyle&) const = default;
};
