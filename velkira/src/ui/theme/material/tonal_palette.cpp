/*
 * Produces colours of one hue and chroma at any requested tone, and picks a key colour to
 * represent them. The factory runs the key colour search once and stores its result, while tones
 * are worked out on first request and then kept in the palette's cache.
 */
#include "velkira/src/ui/theme/material/tonal_palette.h"

#include <cmath>
#include <unordered_map>

namespace velkira_material {

namespace {

// Binary search over integer tones for the one nearest the middle whose most
// reachable chroma covers the requested chroma.
Hct findKeyColor(double hue, double requestedChroma) {
  std::unordered_map<int, double> maxChromaCache;
  auto maxChroma = [&](int tone) {
    auto it = maxChromaCache.find(tone);
    if (it != maxChromaCache.end()) return it->second;
    // 200 asks for more chroma than is expected back, and reading chroma() from the result gives
    // what the hue really reaches at this tone.
    double chroma = Hct::from(hue, 200.0, tone).chroma();
    maxChromaCache.emplace(tone, chroma);
    return chroma;
  };
  constexpr int kPivotTone = 50;
  constexpr int kStep = 1;
  constexpr double kEpsilon = 0.01;
  int lower = 0;
  int upper = 100;
  while (lower < upper) {
    int mid = (lower + upper) / 2;
    bool ascending = maxChroma(mid) < maxChroma(mid + kStep);
    bool sufficient = maxChroma(mid) >= requestedChroma - kEpsilon;
    if (sufficient) {
      if (std::abs(lower - kPivotTone) < std::abs(upper - kPivotTone)) {
        upper = mid;
      } else {
        // With neighbours such as 50 and 51, mid equals lower, and setting lower to mid would loop
        // forever.
        if (lower == mid) return Hct::from(hue, requestedChroma, lower);
        lower = mid;
      }
    } else if (ascending) {
      lower = mid + kStep;
    } else {
      upper = mid;
    }
  }
  // If every tone suffices, the bounds go from 0 and 100 to 50 and 100, then upper falls through
  // 75, 62, 56, 53 and 51 to 50.
  return Hct::from(hue, requestedChroma, lower);
}

}  // namespace

TonalPalette::TonalPalette(double hue, double chroma, Hct keyColor)
    : hue_(hue), chroma_(chroma), keyColor_(keyColor) {}

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma) {
  return TonalPalette(hue, chroma, findKeyColor(hue, chroma));
}

Argb TonalPalette::tone(double tone) const {
  // The key is the exact double, and entries stay valid because hue and chroma are fixed at
  // construction. This const method writes to the cache, so threads sharing a palette need a lock.
  auto it = cache_.find(tone);
  if (it != cache_.end()) return it->second;
  Argb argb = Hct::from(hue_, chroma_, tone).toArgb();
  cache_.emplace(tone, argb);
  return argb;
}

}  // namespace velkira_material
