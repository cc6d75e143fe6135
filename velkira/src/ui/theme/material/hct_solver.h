#pragma once
// Finds the sRGB colour with a given HCT hue, chroma and tone. When the exact
// chroma is out of gamut it returns the in-gamut colour of that hue and tone
// with the most chroma: first a few Newton steps on CAM16 lightness J, then, if
// those leave the gamut, a bisection along the edge of the RGB cube at that
// luminance.
#include "velkira/src/ui/theme/material/color_math.h"

namespace velkira_material {

class HctSolver {
 public:
  static Argb solveToInt(double hueDegrees, double chroma, double lstar);
};

}  // namespace velkira_material
