#pragma once
// The microphone meter's reading from the recorder's capture volume.

namespace tavrin {

// 0..1 from the library's capture volume. A linear volume in (0, 1] is turned
// into decibels (20 log10 v); a negative value is taken as decibels already.
// Not a number, exactly 0 or above 1 reads 0. The decibels map linearly onto
// the meter: -60 dB and below read 0, 0 dB reads 1.
double micLevelFromVolume(double volume);

}  // namespace tavrin
