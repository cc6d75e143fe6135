/*
 * Builds the fifteen text styles from a fixed table of size, weight, letter spacing and colour.
 * Both colour parameters have the same type and body comes first, so swapped arguments would still
 * compile.
 */
#include "velkira/src/ui/theme/velkira_typography.h"

#include <optional>

namespace {

VelkiraTextStyle style(double size, int weight, std::optional<double> spacing, VelkiraColor color) {
  VelkiraTextStyle s;
  s.inherit = true;
  s.fontSize = size;
  s.fontWeight = weight;
  // With nullopt the spacing stays unset, which is not the same as an explicit 0.
  s.letterSpacing = spacing;
  s.color = color;
  return s;
}

}  // namespace

VelkiraTextTheme VelkiraTypography::createTextTheme(VelkiraColor body, VelkiraColor display) {
  VelkiraTextTheme t;
  // The negative spacing draws the letters of this largest size closer together.
  t.displayLarge = style(57, 800, -0.25, display);
  t.displayMedium = style(45, 700, std::nullopt, display);
  t.displaySmall = style(36, 700, std::nullopt, display);
  t.headlineLarge = style(32, 700, std::nullopt, display);
  t.headlineMedium = style(28, 600, std::nullopt, display);
  t.headlineSmall = style(24, 600, std::nullopt, display);
  t.titleLarge = style(22, 600, std::nullopt, body);
  t.titleMedium = style(16, 500, 0.15, body);
  t.titleSmall = style(14, 500, 0.1, body);
  t.bodyLarge = style(16, 400, 0.5, body);
  t.bodyMedium = style(14, 400, 0.25, body);
  t.bodySmall = style(12, 400, 0.4, body);
  t.labelLarge = style(14, 600, 0.1, body);
  t.labelMedium = style(12, 600, 0.5, body);
  t.labelSmall = style(11, 600, 0.5, body);
  return t;
}
