#include "src/features/autoanswer/domain/wav_to_pcm16.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace tavrin {
namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kALaw = 6;
constexpr std::uint16_t kMuLaw = 7;
constexpr std::uint16_t kExtensible = 0xFFFE;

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

struct Format {
  std::uint16_t code = 0;  // the subformat's code inside WAVE_FORMAT_EXTENSIBLE
  bool extensible = false;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

struct Parsed {
  Format format;
  std::uint64_t dataStart = 0;
  std::uint64_t dataEnd = 0;
};

// The "fmt " chunk before the "data" chunk, and where the samples lie.
std::optional<Parsed> parse(std::span<const std::uint8_t> b) {
  if (b.size() < 12 || !idIs(b, 0, "RIFF") || !idIs(b, 8, "WAVE")) return std::nullopt;
  const std::uint64_t length = b.size();
  std::optional<Format> format;
  std::uint64_t offset = 12;
  while (offset + 8 <= length) {
    const std::uint32_t size = u32At(b, offset + 4);
    if (idIs(b, offset, "fmt ") && size >= 16 && offset + 24 <= length) {
      Format f;
      f.code = u16At(b, offset + 8);
      f.channels = u16At(b, offset + 10);
      f.rate = u32At(b, offset + 12);
      f.blockAlign = u16At(b, offset + 20);
      f.bits = u16At(b, offset + 22);
      if (f.code == kExtensible) {
        // The subformat GUID starts with the plain format code.
        if (size < 40 || offset + 34 > length) return std::nullopt;
        f.extensible = true;
        f.code = u16At(b, offset + 32);
      }
      format = f;
    } else if (idIs(b, offset, "data")) {
      if (!format) return std::nullopt;
      Parsed p;
      p.format = *format;
      p.dataStart = offset + 8;
      p.dataEnd = size == 0 ? length : std::min<std::uint64_t>(length, p.dataStart + size);
      p.dataEnd = std::max(p.dataEnd, std::min(p.dataStart, length));
      return p;
    }
    offset += 8 + static_cast<std::uint64_t>(size) + (size & 1u);
  }
  return std::nullopt;
}

// Bytes per sample of an encoding this program decodes; 0 for any other.
unsigned sampleBytes(const Format& f) {
  switch (f.code) {
    case kPcm:
      return f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32 ? f.bits / 8u : 0u;
    case kFloat:
      return f.bits == 32 || f.bits == 64 ? f.bits / 8u : 0u;
    case kALaw:
    case kMuLaw:
      return f.bits == 8 ? 1u : 0u;
    default:
      return 0;
  }
}

bool decodable(const Format& f) {
  const unsigned bytes = sampleBytes(f);
  return bytes != 0 && f.channels != 0 && f.rate != 0 &&
         f.blockAlign >= static_cast<unsigned>(f.channels) * bytes;
}

// G.711, as ITU-T gives it.
std::int16_t fromALaw(std::uint8_t v) {
  v ^= 0x55;
  const int exponent = (v >> 4) & 7;
  const int mantissa = v & 0x0F;
  int sample = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
  return static_cast<std::int16_t>((v & 0x80) ? sample : -sample);
}

std::int16_t fromMuLaw(std::uint8_t v) {
  v = static_cast<std::uint8_t>(~v);
  const int exponent = (v >> 4) & 7;
  const int mantissa = v & 0x0F;
  const int sample = (((mantissa << 3) + 0x84) << exponent) - 0x84;
  return static_cast<std::int16_t>((v & 0x80) ? -sample : sample);
}

std::int16_t fromFloat(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

std::int16_t sampleAt(std::span<const std::uint8_t> b, std::uint64_t at, const Format& f) {
  switch (f.code) {
    case kPcm:
      switch (f.bits) {
        case 8:
          return static_cast<std::int16_t>((static_cast<int>(b[at]) - 128) * 256);
        case 16:
          return static_cast<std::int16_t>(u16At(b, at));
        case 24:
          return static_cast<std::int16_t>(u16At(b, at + 1));
        default:
          return static_cast<std::int16_t>(u16At(b, at + 2));
      }
    case kFloat: {
      if (f.bits == 32) {
        const std::uint32_t raw = u32At(b, at);
        float v;
        std::memcpy(&v, &raw, sizeof v);
        return fromFloat(v);
      }
      const std::uint64_t raw = static_cast<std::uint64_t>(u32At(b, at)) |
                                (static_cast<std::uint64_t>(u32At(b, at + 4)) << 32);
      double v;
      std::memcpy(&v, &raw, sizeof v);
      return fromFloat(v);
    }
    case kALaw:
      return fromALaw(b[at]);
    default:
      return fromMuLaw(b[at]);
  }
}

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace

WavEncoding wavEncoding(std::span<const std::uint8_t> bytes) {
  const std::optional<Parsed> parsed = parse(bytes);
  if (!parsed) return WavEncoding::notWav;
  const Format& f = parsed->format;
  if (!decodable(f)) return WavEncoding::unsupported;
  if (f.code == kPcm && !f.extensible && f.bits == 16 && f.channels <= 2 &&
      f.blockAlign == f.channels * 2u) {
    return WavEncoding::playable;
  }
  return WavEncoding::convertible;
}

std::optional<std::vector<std::uint8_t>> wavToPcm16(std::span<const std::uint8_t> bytes) {
  const std::optional<Parsed> parsed = parse(bytes);
  if (!parsed || !decodable(parsed->format)) return std::nullopt;
  const Format& f = parsed->format;
  const unsigned size = sampleBytes(f);
  const unsigned channels = f.channels <= 2 ? f.channels : 1u;
  const std::uint64_t frames = (parsed->dataEnd - parsed->dataStart) / f.blockAlign;
  // A WAV data chunk holds at most 4 GiB; the output never exceeds the input's frames.
  const std::uint64_t dataBytes = std::min<std::uint64_t>(frames * channels * 2, 0xFFFFFFF0ull);

  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(out, static_cast<std::uint32_t>(36 + dataBytes));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  put16(out, kPcm);
  put16(out, channels);
  put32(out, f.rate);
  put32(out, f.rate * channels * 2);
  put16(out, channels * 2);
  put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, static_cast<std::uint32_t>(dataBytes));
  for (std::uint64_t i = 0; i < frames && out.size() < 44 + dataBytes; ++i) {
    const std::uint64_t frame = parsed->dataStart + i * f.blockAlign;
    if (channels == f.channels) {
      for (unsigned c = 0; c < channels; ++c) {
        put16(out, static_cast<std::uint16_t>(sampleAt(bytes, frame + c * size, f)));
      }
      continue;
    }
    // More channels than the player takes: their mean, in one.
    std::int64_t sum = 0;
    for (unsigned c = 0; c < f.channels; ++c) sum += sampleAt(bytes, frame + c * size, f);
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(sum / f.channels)));
  }
  return out;
}

}  // namespace tavrin
