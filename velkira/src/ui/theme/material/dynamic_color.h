#pragma once
// One colour role of the scheme: a palette, a preferred tone, and the contrast
// it must keep against its background(s) and its partner role.
#include <functional>
#include <optional>
#include <string>

#include "velkira/src/ui/theme/material/dynamic_scheme.h"

namespace velkira_material {

// Contrast ratio wanted at the contrast levels -1, 0, 0.5 and 1; linear between.
struct ContrastCurve {
  double low;
  double normal;
  double medium;
  double high;
  double get(double contrastLevel) const;
};

class DynamicColor;

enum class TonePolarity { darker, lighter, nearer, farther };

// Two roles that keep at least `delta` tones apart, on the side `polarity` says
// of role A. stayTogether keeps both on one side of the 50-59 tone band.
struct ToneDeltaPair {
  const DynamicColor* roleA;
  const DynamicColor* roleB;
  double delta;
  TonePolarity polarity;
  bool stayTogether;
};

class DynamicColor {
 public:
  using RoleRef = std::function<const DynamicColor*(const DynamicScheme&)>;

  std::string name;
  std::function<const TonalPalette&(const DynamicScheme&)> palette;
  std::function<double(const DynamicScheme&)> tone;
  bool isBackground = false;
  RoleRef background;
  RoleRef secondBackground;
  std::optional<ContrastCurve> contrastCurve;
  std::function<ToneDeltaPair(const DynamicScheme&)> toneDeltaPair;

  double getTone(const DynamicScheme& scheme) const;
  Argb getArgb(const DynamicScheme& scheme) const;

  // The tone with `ratio` against bgTone, on the side the background prefers.
  static double foregroundTone(double bgTone, double ratio);
  static bool tonePrefersLightForeground(double tone);
};

}  // namespace velkira_material
