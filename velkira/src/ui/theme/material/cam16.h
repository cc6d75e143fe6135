#pragma once
// CAM16 appearance of an sRGB colour under the standard viewing conditions:
// the hue and chroma of the HCT colour space.
#include "velkira/src/ui/theme/material/color_math.h"

namespace velkira_material {

struct Cam16 {
  double hue = 0;
  double chroma = 0;
  double j = 0;

  static Cam16 fromArgb(Argb argb);
};

}  // namespace velkira_material
