#include "velkira/src/ui/theme/material/dynamic_scheme.h"

namespace velkira_material {

// Tonal spot: a calm primary (chroma 36), a muted secondary of the same hue, a
// tertiary turned 60 degrees, near-grey neutrals tinted with the hue, and the
// fixed red of errors.
DynamicScheme::DynamicScheme(Hct source, bool isDark, double contrastLevel)
    : source_(source),
      isDark_(isDark),
      contrastLevel_(contrastLevel),
      primary_(TonalPalette::fromHueAndChroma(source.hue(), 36.0)),
      secondary_(TonalPalette::fromHueAndChroma(source.hue(), 16.0)),
      tertiary_(TonalPalette::fromHueAndChroma(sanitizeDegrees(source.hue() + 60.0), 24.0)),
      neutral_(TonalPalette::fromHueAndChroma(source.hue(), 6.0)),
      neutralVariant_(TonalPalette::fromHueAndChroma(source.hue(), 8.0)),
      error_(TonalPalette::fromHueAndChroma(25.0, 84.0)) {}

DynamicScheme DynamicScheme::tonalSpot(Argb source, bool isDark, double contrastLevel) {
  return DynamicScheme(Hct::fromArgb(source), isDark, contrastLevel);
}

}  // namespace velkira_material
