/*
 * Turns hue, chroma and L* into an opaque colour. solveToInt answers greys at once, then lets
 * findResultByJ run the CAM16 formulas backwards, and calls bisectToLimit when that returns 0. The
 * fallback takes the polygon where the luminance plane cuts the RGB cube, finds the stretch
 * between two vertices that holds the hue, and narrows it to neighbouring 8-bit steps. The
 * matrices and the table of steps are built on first use and stay constant afterwards.
 */
#include "velkira/src/ui/theme/material/hct_solver.h"

#include <cmath>
#include <numbers>

#include "velkira/src/ui/theme/material/viewing_conditions.h"

namespace velkira_material {

namespace {

constexpr double kPi = std::numbers::pi;

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

Mat3 inverse(const Mat3& m) {
  double a = m[0][0], b = m[0][1], c = m[0][2];
  double d = m[1][0], e = m[1][1], f = m[1][2];
  double g = m[2][0], h = m[2][1], i = m[2][2];
  double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  double det = a * A + b * B + c * C;
  return {{{A / det, -(b * i - c * h) / det, (b * f - c * e) / det},
           {B / det, (a * i - c * g) / det, -(a * f - c * d) / det},
           {C / det, -(a * h - b * g) / det, (a * e - b * d) / det}}};
}

// Linear sRGB (0..100) to the discounted cone responses scaled by FL / 100,
// the quantity that the CAM16 post-adaptation compression takes.
const Mat3& scaledDiscountFromLinrgb() {
  static const Mat3 m = [] {
    const ViewingConditions& vc = ViewingConditions::standard();
    // srgbToXyz applies first and so stands on the right. Each row yields one cone response, which
    // lets the loop fold that cone's discount and FL / 100 into the row.
    Mat3 cone = multiply(cam16FromXyz(), srgbToXyz());
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cone[i][j] *= vc.rgbD[i] * vc.fl / 100.0;
    return cone;
  }();
  return m;
}

const Mat3& linrgbFromScaledDiscount() {
  static const Mat3 m = inverse(scaledDiscountFromLinrgb());
  return m;
}

// Must equal the Y row of srgbToXyz, or the luminance solved for here would differ from the one
// lstarFromArgb measures.
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

// The linear-light values (0..100) at which an 8-bit channel rounds to the next
// integer: the midpoints between consecutive channel values.
const std::array<double, 255>& criticalPlanes() {
  static const std::array<double, 255> planes = [] {
    std::array<double, 255> p{};
    for (int i = 0; i < 255; ++i) {
      // Entry i lies between channels i and i + 1: entry 0 is 0.5 / 255 / 12.92 * 100, about
      // 0.0152.
      double normalized = (i + 0.5) / 255.0;
      p[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                       : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
    }
    return p;
  }();
  return planes;
}

double sanitizeRadians(double angle) {
  // Four added turns make the angle positive before std::fmod, which would keep a minus sign:
  // -pi/2 becomes 3pi/2.
  return std::fmod(angle + kPi * 8, kPi * 2);
}

// Neither rounds nor clamps, unlike delinearized, because bisectToLimit needs the fraction to
// choose a plane on the right side.
double trueDelinearized(double rgbComponent) {
  double normalized = rgbComponent / 100.0;
  double value = normalized <= 0.0031308 ? normalized * 12.92
                                         : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return value * 255.0;
}

double chromaticAdaptation(double component) {
  double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
  double adaptedAbs = std::abs(adapted);
  // Compression stays below 400. A magnitude beyond that makes the quotient negative, and the max
  // turns it into 0 before std::pow could give NaN.
  double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

double hueOf(const Vec3& linrgb) {
  Vec3 sd = matrixMultiply(linrgb, scaledDiscountFromLinrgb());
  double rA = chromaticAdaptation(sd[0]);
  double gA = chromaticAdaptation(sd[1]);
  double bA = chromaticAdaptation(sd[2]);
  double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// Going upwards from a, tells whether b comes before c. With 350, 10 and 30 degrees the distances
// are 20 and 40, so the answer is true across the wrap.
bool areInCyclicOrder(double a, double b, double c) {
  double deltaAB = sanitizeRadians(b - a);
  double deltaAC = sanitizeRadians(c - a);
  return deltaAB < deltaAC;
}

double intercept(double source, double mid, double target) {
  return (mid - source) / (target - source);
}

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  double t = intercept(source[axis], coordinate, target[axis]);
  return lerpPoint(source, t, target);
}

bool isBounded(double x) {
  return 0.0 <= x && x <= 100.0;
}

// The n-th of the 12 points where the plane of luminance y meets an edge of the
// RGB cube, or (-1, -1, -1) when that edge does not reach it.
Vec3 nthVertex(double y, int n) {
  double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  // n modulo 4 walks through (0, 0), (0, 100), (100, 0) and (100, 100) for the two fixed channels,
  // and each block of four solves for another one. With y 50, n 4 gives green 50 / 0.7152, about
  // 69.9.
  double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  double coordB = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    double g = coordA, b = coordB;
    double r = (y - g * kG - b * kB) / kR;
    if (isBounded(r)) return {r, g, b};
  } else if (n < 8) {
    double b = coordA, r = coordB;
    double g = (y - r * kR - b * kB) / kG;
    if (isBounded(g)) return {r, g, b};
  } else {
    double r = coordA, g = coordB;
    double b = (y - r * kR - g * kG) / kB;
    if (isBounded(b)) return {r, g, b};
  }
  return {-1.0, -1.0, -1.0};
}

std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
  Vec3 left{-1.0, -1.0, -1.0};
  Vec3 right = left;
  double leftHue = 0.0, rightHue = 0.0;
  bool initialized = false;
  bool uncut = true;
  for (int n = 0; n < 12; ++n) {
    Vec3 mid = nthVertex(y, n);
    if (mid[0] < 0) continue;
    double midHue = hueOf(mid);
    if (!initialized) {
      left = mid;
      right = mid;
      leftHue = midHue;
      rightHue = midHue;
      initialized = true;
      continue;
    }
    // After the first vertex both ends coincide and no hue lies between them, so uncut lets the
    // second one through. Later vertices count only inside the current arc, and each replaces the
    // end that keeps the target enclosed.
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

Vec3 midpoint(const Vec3& a, const Vec3& b) {
  return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

int criticalPlaneBelow(double x) {
  // For 10.2 the planes below and above are 9 and 10, at channel values 9.5 and 10.5.
  return static_cast<int>(std::floor(x - 0.5));
}
int criticalPlaneAbove(double x) {
  return static_cast<int>(std::ceil(x - 0.5));
}

Vec3 bisectToLimit(double y, double targetHue) {
  std::array<Vec3, 2> segment = bisectToSegment(y, targetHue);
  Vec3 left = segment[0];
  double leftHue = hueOf(left);
  Vec3 right = segment[1];
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    int lPlane, rPlane;
    if (left[axis] < right[axis]) {
      lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
      rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
    } else {
      lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
      rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
    }
    // Plane numbers span at most -1 to 255, so eight halvings are enough. mPlane lies strictly
    // between the two and is therefore a valid index from 0 to 254.
    for (int i = 0; i < 8; ++i) {
      if (std::abs(rPlane - lPlane) <= 1) break;
      int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
      double midPlaneCoordinate = criticalPlanes()[mPlane];
      Vec3 mid = setCoordinate(left, midPlaneCoordinate, right, axis);
      double midHue = hueOf(mid);
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return midpoint(left, right);
}

// Newton's method on J for the exact colour; 0 when it leaves the gamut.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  double j = std::sqrt(y) * 11.0;
  const ViewingConditions& vc = ViewingConditions::standard();
  double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  double hSin = std::sin(hueRadians);
  double hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    double jNormalized = j / 100.0;
    double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
    double p2 = ac / vc.nbb;
    double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
    double a = gamma * hCos;
    double b = gamma * hSin;
    // Inverts the p2, a and b equations of Cam16::fromArgb; with a and b 0, all three responses
    // are 460 / 1403 * p2.
    double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                inverseChromaticAdaptation(bA)};
    Vec3 linrgb = matrixMultiply(scaled, linrgbFromScaledDiscount());
    // 0 can stand for failure because argbFromRgb sets alpha to 255, so a real colour is never 0.
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    double fnj =
        kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    // The fifth round is accepted without meeting the tolerance. Channels up to 100.01 pass, and
    // delinearized clamps them to 255.
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return argbFromLinrgb(linrgb);
    }
    // Y grows roughly with the square of J.
    j = j - (fnj - y) * j / (2 * fnj);
  }
  return 0;
}

}  // namespace

Argb HctSolver::solveToInt(double hueDegrees, double chroma, double lstar) {
  // Without chroma, or at black or white, hue has no effect, so the grey is returned; this also
  // keeps y above 0 for the solver.
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
  hueDegrees = sanitizeDegrees(hueDegrees);
  double hueRadians = hueDegrees / 180 * kPi;
  double y = yFromLstar(lstar);
  Argb exact = findResultByJ(hueRadians, chroma, y);
  if (exact != 0) return exact;
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace velkira_material
