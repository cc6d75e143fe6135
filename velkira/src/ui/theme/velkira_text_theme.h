#pragma once
// The fifteen text styles of the theme, from display large to label small.
#include <array>
#include <string>
#include <utility>

#include "velkira/src/ui/theme/velkira_text_style.h"

struct VelkiraTextTheme {
  VelkiraTextStyle displayLarge, displayMedium, displaySmall;
  VelkiraTextStyle headlineLarge, headlineMedium, headlineSmall;
  VelkiraTextStyle titleLarge, titleMedium, titleSmall;
  VelkiraTextStyle bodyLarge, bodyMedium, bodySmall;
  VelkiraTextStyle labelLarge, labelMedium, labelSmall;

  // Every style with its name ("displayLarge" ...), in the order above.
  std::array<std::pair<const char*, const VelkiraTextStyle*>, 15> styles() const;

  // Every style in the given family.
  VelkiraTextTheme withFontFamily(const std::string& family) const;

  bool operator==(const VelkiraTextTheme&) const = default;
};
