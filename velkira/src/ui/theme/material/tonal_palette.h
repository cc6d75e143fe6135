#pragma once
// All tones of one hue at one chroma, as the scheme's colour roles pick them.
#include <map>

#include "velkira/src/ui/theme/material/hct.h"

namespace velkira_material {

class TonalPalette {
 public:
  // The palette and its key colour: the tone nearest 50 at which the hue can
  // hold the requested chroma.
  static TonalPalette fromHueAndChroma(double hue, double chroma);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  const Hct& keyColor() const { return keyColor_; }
  Argb tone(double tone) const;

 private:
  TonalPalette(double hue, double chroma, Hct keyColor);
  double hue_;
  double chroma_;
  Hct keyColor_;
  mutable std::map<double, Argb> cache_;
};

}  // namespace velkira_material
