// Feeds arbitrary bytes to the WAV reader: neither reader may read outside
// the input, overflow or loop, and what they return must stay in range.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "src/features/audio/domain/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto peaks = tavrin::wavPeaks(bytes)) {
    if (peaks->size() != tavrin::kWavPeakCount) std::abort();
    for (double v : *peaks) {
      if (!(v >= 0.0 && v <= 1.0)) std::abort();
    }
  }
  if (auto ms = tavrin::wavDuration(bytes)) {
    // The declared size is at most 2^32 - 1 bytes and the byte rate at least 1.
    if (ms->count() < 0 || ms->count() > 4294967295000ll) std::abort();
  }
  return 0;
}
