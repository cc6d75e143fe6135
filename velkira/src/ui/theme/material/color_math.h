#pragma once
// Colour arithmetic shared by the HCT colour space and the tonal scheme:
// sRGB transfer functions, L* and relative luminance Y (0..100), angle
// helpers and the rounding that every conversion back to 8-bit channels uses.
#include <array>
#include <cstdint>

namespace velkira_material {

using Argb = std::uint32_t;
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// Rounds to the nearest integer, halves upwards (towards +infinity).
double roundHalfUp(double x);

int signum(double x);
double lerp(double start, double stop, double amount);
int clampInt(int min, int max, int value);
double clampDouble(double min, double max, double value);
double sanitizeDegrees(double degrees);
// matrix x column vector.
Vec3 matrixMultiply(const Vec3& row, const Mat3& matrix);

Argb argbFromRgb(int red, int green, int blue);
int redFromArgb(Argb argb);
int greenFromArgb(Argb argb);
int blueFromArgb(Argb argb);

// An 8-bit sRGB channel to linear light in 0..100, and back (rounded, clamped).
double linearized(int rgbComponent);
int delinearized(double rgbComponent);
Argb argbFromLinrgb(const Vec3& linrgb);

// The D65 white point in XYZ (Y = 100) and the sRGB to XYZ matrix.
const Vec3& whitePointD65();
const Mat3& srgbToXyz();
Vec3 xyzFromArgb(Argb argb);

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(Argb argb);
// The grey of the given L*.
Argb argbFromLstar(double lstar);

}  // namespace velkira_material
