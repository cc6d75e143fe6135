/*
 * Measures an ARGB colour in one forward pass: XYZ to cone responses, discounting for the white
 * point, compression, then the opponent values a and b that give hue and chroma. findResultByJ in
 * hct_solver.cpp runs the same formulas backwards, so a constant changed here must change there
 * too.
 */
#include "velkira/src/ui/theme/material/cam16.h"

#include <cmath>
#include <numbers>

#include "velkira/src/ui/theme/material/viewing_conditions.h"

namespace velkira_material {

Cam16 Cam16::fromArgb(Argb argb) {
  const ViewingConditions& vc = ViewingConditions::standard();
  Vec3 xyz = xyzFromArgb(argb);
  const Mat3& m = cam16FromXyz();
  double rC = m[0][0] * xyz[0] + m[0][1] * xyz[1] + m[0][2] * xyz[2];
  double gC = m[1][0] * xyz[0] + m[1][1] * xyz[1] + m[1][2] * xyz[2];
  double bC = m[2][0] * xyz[0] + m[2][1] * xyz[1] + m[2][2] * xyz[2];

  double rD = vc.rgbD[0] * rC;
  double gD = vc.rgbD[1] * gC;
  double bD = vc.rgbD[2] * bC;

  // The power takes the magnitude and signum puts the sign back, because std::pow of a negative
  // base with exponent 0.42 is NaN.
  double rAF = std::pow(vc.fl * std::abs(rD) / 100.0, 0.42);
  double gAF = std::pow(vc.fl * std::abs(gD) / 100.0, 0.42);
  double bAF = std::pow(vc.fl * std::abs(bD) / 100.0, 0.42);
  double rA = signum(rD) * 400.0 * rAF / (rAF + 27.13);
  double gA = signum(gD) * 400.0 * gAF / (gAF + 27.13);
  double bA = signum(bD) * 400.0 * bAF / (bAF + 27.13);

  double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  double b = (rA + gA - 2.0 * bA) / 9.0;
  double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

  double atanDegrees = std::atan2(b, a) * 180.0 / std::numbers::pi;
  double hue = atanDegrees < 0        ? atanDegrees + 360.0
               : atanDegrees >= 360.0 ? atanDegrees - 360.0
                                      : atanDegrees;

  double ac = p2 * vc.nbb;
  double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  double huePrime = hue < 20.14 ? hue + 360.0 : hue;
  double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
  double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
  // Black gives a, b and u of 0, and the 0.305 keeps this quotient at 0 instead of 0/0.
  double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
  double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);

  Cam16 cam;
  cam.hue = hue;
  cam.j = j;
  cam.chroma = alpha * std::sqrt(j / 100.0);
  return cam;
}

}  // namespace velkira_material
