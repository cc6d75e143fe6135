#pragma once
// What a waveform of a given width draws: one bar every kWaveformBarPitch
// pixels, so ⌊width / pitch⌋ bars. A finished sound with more levels than bars
// is folded into the bars (each the loudest of its share of the levels); a
// live recording with more levels than bars shows its newest ones, so it
// scrolls. Values come back clamped to 0 … 1.
#include <vector>

namespace tavrin {

inline constexpr double kWaveformBarPitch = 5.0;
inline constexpr double kWaveformBarOffset = 1.5;  // x of bar i: pitch · i + offset
inline constexpr double kWaveformBarStroke = 3.0;

std::vector<double> waveformBars(const std::vector<double>& levels, bool live, double width);

// Half the height of a bar of that value in an area h high: at least 1, so a
// silent value still shows a dot 2 high.
double waveformBarHalf(double value, double height);

}  // namespace tavrin
