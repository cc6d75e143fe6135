/*
 * Supplies the stateless conversions that the other colour files build on. A packed colour is
 * split into channels, linearized to 0..100 and multiplied into XYZ, whose Y becomes L* through
 * labF; labInvf and delinearized lead back. Y is scaled to 0..100 while labF and labInvf work on
 * 0..1, which explains the factors of 100.
 */
#include "velkira/src/ui/theme/material/color_math.h"

#include <algorithm>
#include <cmath>

namespace velkira_material {

namespace {

// CIE L*a*b* companding: above (6/29)^3 the cube root, below the linear segment.
constexpr double kEpsilon = 216.0 / 24389.0;
// Both pieces meet at kEpsilon: kKappa * kEpsilon is 8, and (8 + 16) / 116 equals 6/29, its cube
// root.
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t) {
  if (t > kEpsilon) return std::pow(t, 1.0 / 3.0);
  return (kKappa * t + 16.0) / 116.0;
}

double labInvf(double ft) {
  double ft3 = ft * ft * ft;
  // Testing the cube, not ft, lets the inverse switch pieces at the same kEpsilon as labF.
  if (ft3 > kEpsilon) return ft3;
  return (116.0 * ft - 16.0) / kKappa;
}

}  // namespace

double roundHalfUp(double x) {
  // Negative halves go up too: -2.5 has floor -3 and remainder 0.5, so the result is -2.
  double f = std::floor(x);
  return (x - f >= 0.5) ? f + 1.0 : f;
}

int signum(double x) {
  if (x < 0) return -1;
  if (x == 0) return 0;
  return 1;
}

double lerp(double start, double stop, double amount) {
  return (1.0 - amount) * start + amount * stop;
}

int clampInt(int min, int max, int value) {
  return std::min(std::max(value, min), max);
}

double clampDouble(double min, double max, double value) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

double sanitizeDegrees(double degrees) {
  // std::fmod keeps the sign of its first argument, so -30 stays -30 and needs a turn added to
  // become 330.
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  return degrees;
}

Vec3 matrixMultiply(const Vec3& row, const Mat3& m) {
  return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
          row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
          row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

Argb argbFromRgb(int red, int green, int blue) {
  // Masking wraps instead of clamping, so 256 would become 0; alpha is set to 255.
  return (0xFFu << 24) | ((static_cast<Argb>(red) & 0xFF) << 16) |
         ((static_cast<Argb>(green) & 0xFF) << 8) | (static_cast<Argb>(blue) & 0xFF);
}

int redFromArgb(Argb argb) {
  return (argb >> 16) & 0xFF;
}
int greenFromArgb(Argb argb) {
  return (argb >> 8) & 0xFF;
}
int blueFromArgb(Argb argb) {
  return argb & 0xFF;
}

double linearized(int rgbComponent) {
  double normalized = rgbComponent / 255.0;
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double rgbComponent) {
  double normalized = rgbComponent / 100.0;
  double value = normalized <= 0.0031308 ? normalized * 12.92
                                         : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return clampInt(0, 255, static_cast<int>(roundHalfUp(value * 255.0)));
}

Argb argbFromLinrgb(const Vec3& linrgb) {
  return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

const Vec3& whitePointD65() {
  static const Vec3 white{95.047, 100.0, 108.883};
  return white;
}

const Mat3& srgbToXyz() {
  static const Mat3 m{{{0.41233895, 0.35762064, 0.18051042},
                       {0.2126, 0.7152, 0.0722},
                       {0.01932141, 0.11916382, 0.95034478}}};
  return m;
}

Vec3 xyzFromArgb(Argb argb) {
  Vec3 lin{linearized(redFromArgb(argb)), linearized(greenFromArgb(argb)),
           linearized(blueFromArgb(argb))};
  return matrixMultiply(lin, srgbToXyz());
}

double yFromLstar(double lstar) {
  // For L* 50, (66 / 116)^3 is about 0.184, so Y is about 18.4.
  return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
  return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(Argb argb) {
  double y = xyzFromArgb(argb)[1];
  return 116.0 * labF(y / 100.0) - 16.0;
}

Argb argbFromLstar(double lstar) {
  int component = delinearized(yFromLstar(lstar));
  return argbFromRgb(component, component, component);
}

}  // namespace velkira_material
