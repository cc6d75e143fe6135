#include "src/features/audio/domain/wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrin {
namespace {

std::uint16_t u16At(std::span<const std::uint8_t> b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32At(std::span<const std::uint8_t> b, std::uint64_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool idIs(std::span<const std::uint8_t> b, std::uint64_t at, const char (&id)[5]) {
  return std::memcmp(b.data() + at, id, 4) == 0;
}

bool isRiffWave(std::span<const std::uint8_t> b) {
  return b.size() >= 12 && idIs(b, 0, "RIFF") && idIs(b, 8, "WAVE");
}

// Where the chunk after the one at `offset` starts: its header, its data and
// the pad byte that follows data of odd length.
std::uint64_t nextChunk(std::uint64_t offset, std::uint32_t size) {
  return offset + 8 + size + (size & 1u);
}

std::vector<double> envelope(std::span<const std::uint8_t> b, std::uint64_t start,
                             std::uint64_t end) {
  std::vector<double> out(kWavPeakCount, 0.0);
  const std::uint64_t n = (end - start) / 2;  // whole samples; an odd last byte is left out
  if (n == 0) return out;
  for (std::uint64_t i = 0; i < kWavPeakCount; ++i) {
    const std::uint64_t from = n * i / kWavPeakCount;
    // A sound shorter than the envelope reads each sample into several slices.
    const std::uint64_t to = std::max(from + 1, n * (i + 1) / kWavPeakCount);
    std::int32_t peak = 0;
    for (std::uint64_t s = from; s < to && s < n; ++s) {
      const auto sample = static_cast<std::int16_t>(u16At(b, start + 2 * s));
      peak = std::max(peak, std::abs(static_cast<std::int32_t>(sample)));
    }
    if (peak == 0) continue;
    const double v = peak / 32768.0;
    out[i] = std::clamp((20.0 * std::log10(v) + 60.0) / 60.0, 0.0, 1.0);
  }
  return out;
}

}  // namespace

std::optional<std::vector<double>> wavPeaks(std::span<const std::uint8_t> bytes) {
  if (!isRiffWave(bytes)) return std::nullopt;
  const std::uint64_t length = bytes.size();
  std::optional<std::uint16_t> bitsPerSample;
  std::uint64_t offset = 12;
  while (offset + 8 <= length) {
    const std::uint32_t size = u32At(bytes, offset + 4);
    if (idIs(bytes, offset, "fmt ") && offset + 24 <= length) {
      if (u16At(bytes, offset + 8) != 1) return std::nullopt;  // not integer PCM
      bitsPerSample = u16At(bytes, offset + 22);
    } else if (idIs(bytes, offset, "data")) {
      if (bitsPerSample != 16) return std::nullopt;
      const std::uint64_t start = offset + 8;
      const std::uint64_t end = size == 0 ? length : std::min(length, start + size);
      return envelope(bytes, start, end);
    }
    offset = nextChunk(offset, size);
  }
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> wavDuration(std::span<const std::uint8_t> bytes) {
  if (!isRiffWave(bytes)) return std::nullopt;
  const std::uint64_t length = bytes.size();
  std::optional<std::uint32_t> byteRate;
  std::uint64_t offset = 12;
  while (offset + 8 <= length) {
    const std::uint32_t size = u32At(bytes, offset + 4);
    const bool isData = idIs(bytes, offset, "data");
    if (idIs(bytes, offset, "fmt ") && offset + 20 <= length) {
      byteRate = u32At(bytes, offset + 16);
    }
    offset = nextChunk(offset, size);
    if (isData) {
      if (!byteRate || *byteRate == 0) return std::nullopt;
      return std::chrono::milliseconds(
          static_cast<std::int64_t>(static_cast<std::uint64_t>(size) * 1000 / *byteRate));
    }
  }
  return std::nullopt;
}

}  // namespace tavrin
