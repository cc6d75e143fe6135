#pragma once
// The tonal-spot scheme: six palettes derived from one source colour, in light
// or dark, at a contrast level from -1 (reduced) through 0 (standard) to 1.
#include "velkira/src/ui/theme/material/hct.h"
#include "velkira/src/ui/theme/material/tonal_palette.h"

namespace velkira_material {

class DynamicScheme {
 public:
  static DynamicScheme tonalSpot(Argb source, bool isDark, double contrastLevel);

  const Hct& sourceColorHct() const { return source_; }
  bool isDark() const { return isDark_; }
  double contrastLevel() const { return contrastLevel_; }
  const TonalPalette& primaryPalette() const { return primary_; }
  const TonalPalette& secondaryPalette() const { return secondary_; }
  const TonalPalette& tertiaryPalette() const { return tertiary_; }
  const TonalPalette& neutralPalette() const { return neutral_; }
  const TonalPalette& neutralVariantPalette() const { return neutralVariant_; }
  const TonalPalette& errorPalette() const { return error_; }

 private:
  DynamicScheme(Hct source, bool isDark, double contrastLevel);
  Hct source_;
  bool isDark_;
  double contrastLevel_;
  TonalPalette primary_;
  TonalPalette secondary_;
  TonalPalette tertiary_;
  TonalPalette neutral_;
  TonalPalette neutralVariant_;
  TonalPalette error_;
};

}  // namespace velkira_material
