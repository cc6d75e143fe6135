/*
 * Precomputes the CAM16 terms that depend only on the surroundings, so colour conversions can
 * reuse them. make() turns the white point into cone responses, derives the adaptation factors
 * from them, and finishes with the achromatic response of white, which needs all the earlier
 * terms. standard() calls it once and shares the result.
 */
#include "velkira/src/ui/theme/material/viewing_conditions.h"

#include <cmath>
#include <numbers>

namespace velkira_material {

const Mat3& cam16FromXyz() {
  static const Mat3 m{{{0.401288, 0.650173, -0.051461},
                       {-0.250268, 1.204414, 0.045854},
                       {-0.002079, 0.048952, 0.953127}}};
  return m;
}

ViewingConditions ViewingConditions::make(const Vec3& whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround,
                                          bool discountingIlluminant) {
  const Mat3& m = cam16FromXyz();
  const Vec3& xyz = whitePoint;
  double rW = xyz[0] * m[0][0] + xyz[1] * m[0][1] + xyz[2] * m[0][2];
  double gW = xyz[0] * m[1][0] + xyz[1] * m[1][1] + xyz[2] * m[1][2];
  double bW = xyz[0] * m[2][0] + xyz[1] * m[2][1] + xyz[2] * m[2][2];

  double f = 0.8 + surround / 10.0;
  // Both branches meet at 0.59 when f is 0.9, so c has no jump. A surround of 2 gives f = 1.0 and
  // c = 0.69.
  double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
  double d = discountingIlluminant
                 ? 1.0
                 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
  d = clampDouble(0.0, 1.0, d);

  ViewingConditions vc;
  vc.nc = f;
  vc.c = c;
  // At d = 1 the factors scale white to 100 in each channel; at d = 0 they are 1 and change
  // nothing.
  vc.rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
  double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
  double k4 = k * k * k * k;
  double k4F = 1.0 - k4;
  vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
  // The background must be brighter than L* 0 and the white point's Y above zero, since n is a
  // ratio to that Y and nbb divides by a power of n.
  vc.n = yFromLstar(backgroundLstar) / whitePoint[1];
  vc.z = 1.48 + std::sqrt(vc.n);
  vc.nbb = 0.725 / std::pow(vc.n, 0.2);
  vc.ncb = vc.nbb;
  Vec3 factors{std::pow(vc.fl * vc.rgbD[0] * rW / 100.0, 0.42),
               std::pow(vc.fl * vc.rgbD[1] * gW / 100.0, 0.42),
               std::pow(vc.fl * vc.rgbD[2] * bW / 100.0, 0.42)};
  // The curve flattens towards 400 without reaching it.
  Vec3 rgbA{400.0 * factors[0] / (factors[0] + 27.13), 400.0 * factors[1] / (factors[1] + 27.13),
            400.0 * factors[2] / (factors[2] + 27.13)};
  vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
  vc.fLRoot = std::pow(vc.fl, 0.25);
  return vc;
}

const ViewingConditions& ViewingConditions::standard() {
  // L* 50 gives a Y of about 18.4, so the adapting luminance is about 11.7.
  static const ViewingConditions vc = make(
      whitePointD65(), (200.0 / std::numbers::pi) * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
  return vc;
}

}  // namespace velkira_material
