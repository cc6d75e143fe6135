// Which WAV files the engine plays as they are, and the 16-bit PCM copy of
// the others: every encoding the program decodes, read back sample by sample.
#include "src/features/autoanswer/domain/wav_to_pcm16.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

void u16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
void id(Bytes& b, const char* four) {
  b.insert(b.end(), four, four + 4);
}

struct Format {
  unsigned code = 1;
  unsigned channels = 1;
  std::uint32_t rate = 8000;
  unsigned bits = 16;
  bool extensible = false;
};

// A WAV file of that format around the given sample bytes; the extensible
// layout is the one `sox -n tone.wav synth 2 sine 440` writes (with a "fact"
// chunk before the samples).
Bytes wav(const Format& f, const Bytes& samples) {
  const unsigned block = f.channels * f.bits / 8;
  Bytes b;
  id(b, "RIFF");
  u32(b, 0);  // not read
  id(b, "WAVE");
  id(b, "fmt ");
  u32(b, f.extensible ? 40 : 16);
  u16(b, f.extensible ? 0xFFFE : f.code);
  u16(b, f.channels);
  u32(b, f.rate);
  u32(b, f.rate * block);
  u16(b, block);
  u16(b, f.bits);
  if (f.extensible) {
    u16(b, 22);
    u16(b, f.bits);
    u32(b, 4);
    u16(b, f.code);
    const std::uint8_t guid[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    b.insert(b.end(), guid, guid + sizeof guid);
    id(b, "fact");
    u32(b, 4);
    u32(b, static_cast<std::uint32_t>(samples.size() / block));
  }
  id(b, "data");
  u32(b, static_cast<std::uint32_t>(samples.size()));
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

// The samples of a 16-bit PCM file this program wrote (a 44-byte header).
std::vector<std::int16_t> pcm16Samples(const Bytes& b) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
    out.push_back(static_cast<std::int16_t>(b[i] | (b[i + 1] << 8)));
  }
  return out;
}

unsigned u16At(const Bytes& b, std::size_t at) {
  return static_cast<unsigned>(b[at] | (b[at + 1] << 8));
}

TEST(WavToPcm16, TellsWhatTheEnginePlaysAsItIs) {
  const Bytes two = {0x34, 0x12, 0xcc, 0xed};
  const struct {
    const char* what;
    Bytes file;
    WavEncoding expected;
  } cases[] = {
      {"16-bit PCM mono", wav({}, two), WavEncoding::playable},
      {"16-bit PCM stereo", wav({.channels = 2}, two), WavEncoding::playable},
      {"32-bit PCM (what sox writes)", wav({.bits = 32, .extensible = true}, Bytes(8, 0)),
       WavEncoding::convertible},
      {"16-bit PCM inside WAVE_FORMAT_EXTENSIBLE", wav({.extensible = true}, two),
       WavEncoding::convertible},
      {"8-bit PCM", wav({.bits = 8}, two), WavEncoding::convertible},
      {"24-bit PCM", wav({.bits = 24}, Bytes(6, 0)), WavEncoding::convertible},
      {"32-bit float", wav({.code = 3, .bits = 32}, Bytes(8, 0)), WavEncoding::convertible},
      {"64-bit float", wav({.code = 3, .bits = 64}, Bytes(8, 0)), WavEncoding::convertible},
      {"A-law", wav({.code = 6, .bits = 8}, two), WavEncoding::convertible},
      {"µ-law", wav({.code = 7, .bits = 8}, two), WavEncoding::convertible},
      {"six channels", wav({.channels = 6}, Bytes(12, 0)), WavEncoding::convertible},
      {"IMA ADPCM", wav({.code = 0x11, .bits = 4}, two), WavEncoding::unsupported},
      {"MP3 in a WAV", wav({.code = 0x55, .bits = 0}, two), WavEncoding::unsupported},
      {"12-bit PCM", wav({.bits = 12}, two), WavEncoding::unsupported},
      {"no channels", wav({.channels = 0}, two), WavEncoding::unsupported},
      {"not a RIFF file", Bytes{'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, WavEncoding::notWav},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wavEncoding(c.file), c.expected);
    EXPECT_EQ(wavToPcm16(c.file).has_value(),
              c.expected != WavEncoding::notWav && c.expected != WavEncoding::unsupported);
  }
}

TEST(WavToPcm16, ATwoSecond32BitToneBecomesTheSameToneIn16Bits) {
  // `sox -n tone.wav synth 2 sine 440`: 48 kHz mono, 32-bit, extensible.
  const int n = 96000;
  Bytes samples;
  std::vector<std::int16_t> expected;
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<std::int32_t>(
        std::lround(std::sin(2 * M_PI * 440 * i / 48000.0) * 2147483647.0 * 0.9));
    u32(samples, static_cast<std::uint32_t>(v));
    expected.push_back(static_cast<std::int16_t>(v >> 16));
  }
  const Bytes file = wav({.rate = 48000, .bits = 32, .extensible = true}, samples);
  const auto converted = wavToPcm16(file);
  ASSERT_TRUE(converted);
  EXPECT_EQ(wavEncoding(*converted), WavEncoding::playable);
  EXPECT_EQ(u16At(*converted, 20), 1u) << "plain PCM";
  EXPECT_EQ(u16At(*converted, 22), 1u) << "mono";
  EXPECT_EQ(u16At(*converted, 24) | (u16At(*converted, 26) << 16), 48000u);
  EXPECT_EQ(u16At(*converted, 34), 16u);
  EXPECT_EQ(converted->size(), 44u + 2 * n) << "the same playing time";
  EXPECT_EQ(pcm16Samples(*converted), expected);
}

TEST(WavToPcm16, EveryEncodingReadsAsTheSameSamples) {
  // Full scale down, silence, full scale up (as near as each encoding gets).
  const auto f32 = [](float v) {
    std::uint32_t raw;
    std::memcpy(&raw, &v, sizeof raw);
    Bytes b;
    u32(b, raw);
    return b;
  };
  const auto f64 = [](double v) {
    std::uint64_t raw;
    std::memcpy(&raw, &v, sizeof raw);
    Bytes b;
    u32(b, static_cast<std::uint32_t>(raw));
    u32(b, static_cast<std::uint32_t>(raw >> 32));
    return b;
  };
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const struct {
    const char* what;
    Format format;
    Bytes samples;
    std::vector<std::int16_t> expected;
  } cases[] = {
      {"8-bit PCM", {.bits = 8}, {0x00, 0x80, 0xFF}, {-32768, 0, 32512}},
      {"24-bit PCM",
       {.bits = 24},
       {0x00, 0x00, 0x80, 0, 0, 0, 0xFF, 0xFF, 0x7F},
       {-32768, 0, 32767}},
      {"32-bit float",
       {.code = 3, .bits = 32},
       join({f32(-1.5f), f32(0), f32(0.5f)}),
       {-32767, 0, 16384}},
      {"64-bit float",
       {.code = 3, .bits = 64},
       join({f64(-1), f64(NAN), f64(1)}),
       {-32767, 0, 32767}},
      // G.711: 0xD5 and 0xFF are the codes of silence.
      {"A-law", {.code = 6, .bits = 8}, {0x2A, 0xD5, 0xAA}, {-32256, 8, 32256}},
      {"µ-law", {.code = 7, .bits = 8}, {0x00, 0xFF, 0x80}, {-32124, 0, 32124}},
      {"extensible 16-bit",
       {.extensible = true},
       {0x00, 0x80, 0, 0, 0xFF, 0x7F},
       {-32768, 0, 32767}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto converted = wavToPcm16(wav(c.format, c.samples));
    ASSERT_TRUE(converted);
    EXPECT_EQ(wavEncoding(*converted), WavEncoding::playable);
    EXPECT_EQ(pcm16Samples(*converted), c.expected);
  }
}

TEST(WavToPcm16, StereoStaysStereoAndMoreChannelsAreMixedToOne) {
  Bytes stereo;
  for (int v : {100, -100, 200, -200}) u32(stereo, static_cast<std::uint32_t>(v << 16));
  const auto two = wavToPcm16(wav({.channels = 2, .bits = 32}, stereo));
  ASSERT_TRUE(two);
  EXPECT_EQ(u16At(*two, 22), 2u);
  EXPECT_THAT(pcm16Samples(*two), testing::ElementsAre(100, -100, 200, -200));

  Bytes six;
  for (int frame = 0; frame < 2; ++frame) {
    for (int ch = 0; ch < 6; ++ch)
      u16(six, static_cast<unsigned>(static_cast<std::uint16_t>(600 * (frame + 1))));
  }
  six.push_back(0x01);  // a last incomplete frame is left out
  const auto one = wavToPcm16(wav({.channels = 6}, six));
  ASSERT_TRUE(one);
  EXPECT_EQ(u16At(*one, 22), 1u);
  EXPECT_THAT(pcm16Samples(*one), testing::ElementsAre(600, 1200));
}

}  // namespace
}  // namespace tavrin
