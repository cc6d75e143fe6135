#include "tavrin_linphone/src/mic_level.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

double micLevelFromVolume(double volume) {
  if (std::isnan(volume) || volume == 0 || volume > 1) return 0;
  const double decibels = volume > 0 ? 20 * std::log10(volume) : volume;
  return std::clamp((decibels + 60) / 60, 0.0, 1.0);
}

}  // namespace tavrin
