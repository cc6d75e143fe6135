/*
 * Solves the ratio (lighter Y + 5) / (darker Y + 5) for either luminance. Tones become Y before
 * the arithmetic and L* after it, and the -1 that lighter and darker return on failure is turned
 * into an end of the tone range by the Unsafe variants.
 */
#include "velkira/src/ui/theme/material/contrast.h"

#include <cmath>

#include "velkira/src/ui/theme/material/color_math.h"

namespace velkira_material {

double Contrast::ratioOfYs(double y1, double y2) {
  double lighter = y1 > y2 ? y1 : y2;
  double darker = lighter == y2 ? y1 : y2;
  return (lighter + 5.0) / (darker + 5.0);
}

double Contrast::ratioOfTones(double toneA, double toneB) {
  toneA = clampDouble(0.0, 100.0, toneA);
  toneB = clampDouble(0.0, 100.0, toneB);
  return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

// The L* results carry a 0.4 margin so that rounding to 8-bit channels does
// not fall short of the ratio.
double Contrast::lighter(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  double darkY = yFromLstar(tone);
  double lightY = ratio * (darkY + 5.0) - 5.0;
  double realContrast = ratioOfYs(lightY, darkY);
  double delta = std::abs(realContrast - ratio);
  if (realContrast < ratio && delta > 0.04) return -1.0;
  // Tone 0 at ratio 21 needs Y 100, and the margin makes that 100.4, so the result is -1 and
  // lighterUnsafe gives 100.
  double value = lstarFromY(lightY) + 0.4;
  if (value < 0 || value > 100) return -1.0;
  return value;
}

double Contrast::darker(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  double lightY = yFromLstar(tone);
  double darkY = (lightY + 5.0) / ratio - 5.0;
  double realContrast = ratioOfYs(lightY, darkY);
  double delta = std::abs(realContrast - ratio);
  if (realContrast < ratio && delta > 0.04) return -1.0;
  // A ratio out of reach makes darkY negative, which labF's linear piece maps below L* 0, so the
  // range check rejects it.
  double value = lstarFromY(darkY) - 0.4;
  if (value < 0 || value > 100) return -1.0;
  return value;
}

double Contrast::lighterUnsafe(double tone, double ratio) {
  double safe = lighter(tone, ratio);
  return safe < 0.0 ? 100.0 : safe;
}

double Contrast::darkerUnsafe(double tone, double ratio) {
  double safe = darker(tone, ratio);
  return safe < 0.0 ? 0.0 : safe;
}

}  // namespace velkira_material
