/*
 * Resolves a colour role to a tone, and through its palette to ARGB, for a given scheme. getTone
 * either settles two partner roles together or fits one role to its backgrounds. Both ways resolve
 * the background through its own getTone, so background references must not form a cycle. A
 * preferred tone that misses the ratio of the contrast curve is replaced by foregroundTone, which
 * asks Contrast for a lighter and a darker candidate.
 */
#include "velkira/src/ui/theme/material/dynamic_color.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "velkira/src/ui/theme/material/contrast.h"

namespace velkira_material {

double ContrastCurve::get(double level) const {
  if (level <= -1.0) return low;
  if (level < 0.0) return lerp(low, normal, (level - -1) / 1);
  // For {3, 4.5, 7, 11} a level of 0.25 is halfway between normal and medium and gives 5.75.
  if (level < 0.5) return lerp(normal, medium, (level - 0) / 0.5);
  if (level < 1.0) return lerp(medium, high, (level - 0.5) / 0.5);
  return high;
}

bool DynamicColor::tonePrefersLightForeground(double tone) {
  // Rounding comes first, so 59.4 still prefers light while 59.5 counts as 60 and prefers dark.
  return roundHalfUp(tone) < 60.0;
}

double DynamicColor::foregroundTone(double bgTone, double ratio) {
  double lighterTone = Contrast::lighterUnsafe(bgTone, ratio);
  double darkerTone = Contrast::darkerUnsafe(bgTone, ratio);
  // The Unsafe calls may have fallen back to 100 or 0, so the ratios really reached are measured
  // again.
  double lighterRatio = Contrast::ratioOfTones(lighterTone, bgTone);
  double darkerRatio = Contrast::ratioOfTones(darkerTone, bgTone);
  if (tonePrefersLightForeground(bgTone)) {
    // When neither side reaches the ratio and they come out about even, light wins.
    bool negligibleDifference =
        std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
    return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference
               ? lighterTone
               : darkerTone;
  }
  return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

Argb DynamicColor::getArgb(const DynamicScheme& scheme) const {
  return palette(scheme).tone(getTone(scheme));
}

double DynamicColor::getTone(const DynamicScheme& scheme) const {
  bool decreasingContrast = scheme.contrastLevel() < 0;

  if (toneDeltaPair) {
    // Both roles of a pair need a contrastCurve, and the role being resolved needs a background,
    // since this branch uses them unchecked.
    ToneDeltaPair pair = toneDeltaPair(scheme);
    const DynamicColor* roleA = pair.roleA;
    const DynamicColor* roleB = pair.roleB;
    double delta = pair.delta;
    double bgTone = background(scheme)->getTone(scheme);

    // In a light scheme the lighter role is the one nearer the background; in a dark scheme the
    // darker one is.
    bool aIsNearer = pair.polarity == TonePolarity::nearer ||
                     (pair.polarity == TonePolarity::lighter && !scheme.isDark()) ||
                     (pair.polarity == TonePolarity::darker && scheme.isDark());
    const DynamicColor* nearer = aIsNearer ? roleA : roleB;
    const DynamicColor* farther = aIsNearer ? roleB : roleA;
    // Partners are told apart by name, so the two names must differ.
    bool amNearer = name == nearer->name;
    double expansionDir = scheme.isDark() ? 1 : -1;

    double nContrast = nearer->contrastCurve->get(scheme.contrastLevel());
    double fContrast = farther->contrastCurve->get(scheme.contrastLevel());

    double nInitialTone = nearer->tone(scheme);
    double nTone = Contrast::ratioOfTones(bgTone, nInitialTone) >= nContrast
                       ? nInitialTone
                       : foregroundTone(bgTone, nContrast);
    double fInitialTone = farther->tone(scheme);
    double fTone = Contrast::ratioOfTones(bgTone, fInitialTone) >= fContrast
                       ? fInitialTone
                       : foregroundTone(bgTone, fContrast);

    if (decreasingContrast) {
      // Below contrast level 0 a preferred tone that passes is still replaced, which brings the
      // contrast down to the curve's ratio.
      nTone = foregroundTone(bgTone, nContrast);
      fTone = foregroundTone(bgTone, fContrast);
    }

    // Keep the pair at least delta apart: move the farther one first, then the nearer.
    if ((fTone - nTone) * expansionDir < delta) {
      // In a light scheme with delta 10, tones 90 and 85 become 90 and 80; the nearer tone moves
      // only if clamping stopped the farther one short.
      fTone = clampDouble(0, 100, nTone + delta * expansionDir);
      if ((fTone - nTone) * expansionDir < delta) {
        nTone = clampDouble(0, 100, fTone - delta * expansionDir);
      }
    }

    // Tones 50 to 59 contrast poorly with both black and white text.
    if (50 <= nTone && nTone < 60) {
      if (expansionDir > 0) {
        nTone = 60;
        fTone = std::max(fTone, nTone + delta * expansionDir);
      } else {
        nTone = 49;
        fTone = std::min(fTone, nTone + delta * expansionDir);
      }
    } else if (50 <= fTone && fTone < 60) {
      if (pair.stayTogether) {
        if (expansionDir > 0) {
          nTone = 60;
          fTone = std::max(fTone, nTone + delta * expansionDir);
        } else {
          nTone = 49;
          fTone = std::min(fTone, nTone + delta * expansionDir);
        }
      } else {
        // The farther tone leaves the band in the direction away from the nearer one, so this step
        // widens the gap.
        fTone = expansionDir > 0 ? 60 : 49;
      }
    }
    return amNearer ? nTone : fTone;
  }

  double answer = tone(scheme);
  if (!background) return answer;

  double bgTone = background(scheme)->getTone(scheme);
  double desiredRatio = contrastCurve->get(scheme.contrastLevel());
  if (Contrast::ratioOfTones(bgTone, answer) < desiredRatio) {
    answer = foregroundTone(bgTone, desiredRatio);
  }
  if (decreasingContrast) answer = foregroundTone(bgTone, desiredRatio);
  if (isBackground && 50 <= answer && answer < 60) {
    answer = Contrast::ratioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;
  }

  if (secondBackground) {
    // Readable on both backgrounds, or as close to that as the tones allow.
    double bgTone1 = background(scheme)->getTone(scheme);
    double bgTone2 = secondBackground(scheme)->getTone(scheme);
    double upper = std::max(bgTone1, bgTone2);
    double lower = std::min(bgTone1, bgTone2);
    if (Contrast::ratioOfTones(upper, answer) >= desiredRatio &&
        Contrast::ratioOfTones(lower, answer) >= desiredRatio) {
      return answer;
    }
    // A tone light enough for the lighter background is light enough for the darker one too, and
    // the reverse holds for the dark option.
    double lightOption = Contrast::lighter(upper, desiredRatio);
    double darkOption = Contrast::darker(lower, desiredRatio);
    std::vector<double> availables;
    if (lightOption != -1) availables.push_back(lightOption);
    if (darkOption != -1) availables.push_back(darkOption);
    bool prefersLight = tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2);
    if (prefersLight) return lightOption < 0 ? 100 : lightOption;
    if (availables.size() == 1) return availables[0];
    return darkOption < 0 ? 0 : darkOption;
  }
  return answer;
}

}  // namespace velkira_material
