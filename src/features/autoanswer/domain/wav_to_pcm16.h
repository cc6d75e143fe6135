#pragma once
// The WAV files the SIP engine's file player can play, and the 16-bit PCM
// copy of one it cannot. The player reads plain 16-bit PCM (format code 1),
// mono or stereo, at any sample rate; other encodings it refuses ("Codec not
// supported") or reads as noise. A ringtone or greeting chosen by the operator
// is therefore stored in that form.
//
// Converted: integer PCM of 8, 16, 24 or 32 bits (also inside
// WAVE_FORMAT_EXTENSIBLE), IEEE floating point of 32 or 64 bits, A-law and
// µ-law; the sample rate is kept, more than two channels are mixed down to
// one. Every other encoding (ADPCM, MP3 in a WAV, ...) cannot be converted.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavrin {

enum class WavEncoding {
  notWav,       // no RIFF/WAVE with a "fmt " chunk before its "data" chunk
  playable,     // 16-bit PCM, one or two channels: the engine plays it as it is
  convertible,  // wavToPcm16 makes a playable copy
  unsupported,  // an encoding this program cannot decode
};

// Reads only the chunks before the samples, so the head of a file answers as
// the whole file would.
WavEncoding wavEncoding(std::span<const std::uint8_t> bytes);

// The whole file as a playable WAV: 16-bit PCM at the same rate, the same
// playing time, one or two channels. None unless wavEncoding gives playable or
// convertible. A declared data size beyond the file's end, or of 0, reads to
// the end; a last incomplete frame is left out.
std::optional<std::vector<std::uint8_t>> wavToPcm16(std::span<const std::uint8_t> bytes);

}  // namespace tavrin
