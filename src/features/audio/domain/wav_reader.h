#pragma once
// Reading WAV audio held in memory: the loudness envelope of a 16-bit PCM
// file and the playing time any WAV file declares.
//
// Both walk the RIFF chunks themselves rather than going through a sound
// library: they must answer for files that a library would refuse or repair
// (a declared data size longer than the file, a data size of 0 meaning "to
// the end", a byte rate of 0, format codes other than PCM). Offsets are
// computed in 64 bits, so no declared chunk size can wrap them. No
// dependency beyond the standard library: the fuzz target builds this file
// alone.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavrin {

// The number of values in an envelope.
inline constexpr std::size_t kWavPeakCount = 160;

// The loudness envelope of a 16-bit PCM WAV file: kWavPeakCount values in
// 0 … 1, each the loudest sample of one equal slice of the sound on a 60 dB
// scale (0 at -60 dBFS and below, 1 at full scale). None when the bytes are not
// a RIFF/WAVE file whose "fmt " chunk says PCM with 16 bits per sample before
// its "data" chunk. Interleaved channels are read alike.
std::optional<std::vector<double>> wavPeaks(std::span<const std::uint8_t> bytes);

// The playing time in whole milliseconds: the "data" chunk's declared size
// over the "fmt " chunk's byte rate, even when the bytes end sooner. None when
// the bytes are not a RIFF/WAVE file, no byte rate precedes the "data" chunk,
// the byte rate is 0, or there is no "data" chunk. Neither the format code nor
// the bits per sample matter here, so this also serves as the test that a
// chosen file is a WAV at all.
std::optional<std::chrono::milliseconds> wavDuration(std::span<const std::uint8_t> bytes);

}  // namespace tavrin
