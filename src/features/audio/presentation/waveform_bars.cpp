#include "src/features/audio/presentation/waveform_bars.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

std::vector<double> waveformBars(const std::vector<double>& levels, bool live, double width) {
  const long count = static_cast<long>(std::floor(width / kWaveformBarPitch));
  std::vector<double> out;
  if (count <= 0 || levels.empty()) return out;
  const auto n = static_cast<std::size_t>(count);
  const std::size_t total = levels.size();
  if (!live && total > n) {
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t from = total * i / n;
      const std::size_t to = std::max(from + 1, total * (i + 1) / n);
      out.push_back(*std::max_element(levels.begin() + from, levels.begin() + to));
    }
  } else if (total > n) {
    out.assign(levels.end() - n, levels.end());
  } else {
    out = levels;
  }
  for (double& v : out) v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
  return out;
}

double waveformBarHalf(double value, double height) {
  return std::max(1.0, value * (height / 2 - kWaveformBarOffset));
}

}  // namespace tavrin
