#pragma once
// CAM16 viewing conditions. The scheme only ever uses the standard ones:
// D65 white, adapting luminance of a mid-grey at 200 lux, an L* 50 background
// and an average surround.
#include "velkira/src/ui/theme/material/color_math.h"

namespace velkira_material {

struct ViewingConditions {
  double n = 0;
  double aw = 0;
  double nbb = 0;
  double ncb = 0;
  double c = 0;
  double nc = 0;
  Vec3 rgbD{};
  double fl = 0;
  double fLRoot = 0;
  double z = 0;

  static ViewingConditions make(const Vec3& whitePoint, double adaptingLuminance,
                                double backgroundLstar, double surround,
                                bool discountingIlluminant);
  static const ViewingConditions& standard();
};

// The CAM16 matrix from XYZ to the sharpened cone responses (M16).
const Mat3& cam16FromXyz();

}  // namespace velkira_material
