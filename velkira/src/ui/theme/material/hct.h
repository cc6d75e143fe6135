#pragma once
// A colour in the HCT space: CAM16 hue and chroma with CIE L* as tone.
#include "velkira/src/ui/theme/material/color_math.h"

namespace velkira_material {

class Hct {
 public:
  static Hct from(double hue, double chroma, double tone);
  static Hct fromArgb(Argb argb);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  Argb toArgb() const { return argb_; }

 private:
  explicit Hct(Argb argb);
  Argb argb_;
  double hue_;
  double chroma_;
  double tone_;
};

}  // namespace velkira_material
