#include "src/features/audio/domain/wav_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

void putU16(Bytes& b, unsigned v) {
  b.push_back(v & 0xff);
  b.push_back((v >> 8) & 0xff);
}

void putU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}

void putId(Bytes& b, const std::string& id) {
  b.insert(b.end(), id.begin(), id.end());
}

// A WAV file written chunk by chunk, so each case can break exactly one thing.
struct Wav {
  Bytes bytes;

  Wav() {
    putId(bytes, "RIFF");
    putU32(bytes, 0);  // the RIFF size is never read
    putId(bytes, "WAVE");
  }

  // A 16-byte "fmt " chunk.
  Wav& fmt(unsigned format = 1, unsigned bits = 16, std::uint32_t byteRate = 16000) {
    putId(bytes, "fmt ");
    putU32(bytes, 16);
    putU16(bytes, format);
    putU16(bytes, 1);         // channels
    putU32(bytes, 8000);      // sample rate
    putU32(bytes, byteRate);  // byte rate
    putU16(bytes, bits / 8);  // block align
    putU16(bytes, bits);      // bits per sample
    return *this;
  }

  // A chunk of another kind; an odd size gets its pad byte unless told not to.
  Wav& other(const std::string& id, std::uint32_t size, bool pad = true) {
    putId(bytes, id);
    putU32(bytes, size);
    bytes.insert(bytes.end(), size, 0x7f);
    if (pad && size % 2 == 1) bytes.push_back(0);
    return *this;
  }

  // A "data" chunk declaring `declared` bytes and holding these samples.
  Wav& data(const std::vector<std::int16_t>& samples, std::optional<std::uint32_t> declared = {}) {
    putId(bytes, "data");
    putU32(bytes, declared.value_or(static_cast<std::uint32_t>(samples.size() * 2)));
    for (std::int16_t s : samples) putU16(bytes, static_cast<std::uint16_t>(s));
    return *this;
  }

  Wav& raw(std::initializer_list<std::uint8_t> more) {
    bytes.insert(bytes.end(), more);
    return *this;
  }
};

std::vector<std::int16_t> steady(std::size_t n, std::int16_t amplitude) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<std::int16_t>(i % 2 ? -amplitude : amplitude));
  }
  return out;
}

TEST(WavReader, RefusesWhatIsNotARiffWaveFile) {
  Bytes elevenBytes = Wav().bytes;
  elevenBytes.pop_back();
  Bytes notWave = Wav().fmt().data(steady(8, 1000)).bytes;
  notWave[8] = 'A';  // "AAVE"
  Bytes notRiff = Wav().fmt().data(steady(8, 1000)).bytes;
  notRiff[0] = 'R', notRiff[1] = 'I', notRiff[2] = 'F', notRiff[3] = 'X';

  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"11 bytes", elevenBytes},
      {"only the 12-byte header", Wav().bytes},
      {"not WAVE", notWave},
      {"not RIFF", notRiff},
      {"no data chunk", Wav().fmt().other("LIST", 10).bytes},
      {"data before fmt", Wav().data(steady(8, 1000)).fmt().bytes},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wavPeaks(c.bytes), std::nullopt) << c.what;
    EXPECT_EQ(wavDuration(c.bytes), std::nullopt) << c.what;
  }
  // A byte rate of 0 gives no duration but plays no part in the envelope.
  const Bytes rateZero = Wav().fmt(1, 16, 0).data(steady(8, 1000)).bytes;
  EXPECT_EQ(wavDuration(rateZero), std::nullopt);
  EXPECT_NE(wavPeaks(rateZero), std::nullopt);
}

TEST(WavReader, EnvelopeOnlyOf16BitPcmButDurationOfAnyFormat) {
  struct Case {
    const char* what;
    unsigned format;
    unsigned bits;
    bool hasPeaks;
  } cases[] = {
      {"16-bit PCM", 1, 16, true},
      {"8-bit PCM", 1, 8, false},
      {"24-bit PCM", 1, 24, false},
      {"32-bit float", 3, 32, false},
      {"float that claims 16 bits", 3, 16, false},
      {"unknown format code", 0x55, 16, false},
  };
  for (const Case& c : cases) {
    const Bytes bytes = Wav().fmt(c.format, c.bits, 16000).data({}, 48000).bytes;
    EXPECT_EQ(wavPeaks(bytes).has_value(), c.hasPeaks) << c.what;
    EXPECT_EQ(wavDuration(bytes), milliseconds(3000)) << c.what;
  }
}

TEST(WavReader, DurationFromTheDeclaredSizeAndByteRate) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::optional<milliseconds> duration;
  } cases[] = {
      // 48000 bytes declared, none present: the declaration counts.
      {"16000 B/s, 48000 B", Wav().fmt(1, 16, 16000).data({}, 48000).bytes, milliseconds(3000)},
      {"rounded down", Wav().fmt(1, 16, 3).data({}, 2).bytes, milliseconds(666)},
      // Size 0 means "to the end" for the samples, but declares no time.
      {"data size 0", Wav().fmt(1, 16, 16000).data(steady(800, 5), 0).bytes, milliseconds(0)},
      // Without 64-bit arithmetic 0xFFFFFFFF × 1000 overflows.
      {"largest declared size", Wav().fmt(1, 16, 1000).data({}, 0xFFFFFFFFu).bytes,
       milliseconds(0xFFFFFFFFll)},
      {"odd chunk with pad byte first",
       Wav().fmt(1, 16, 16000).other("LIST", 7).data({}, 16000).bytes, milliseconds(1000)},
      {"later fmt replaces the byte rate",
       Wav().fmt(1, 16, 16000).fmt(1, 16, 8000).data({}, 16000).bytes, milliseconds(2000)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wavDuration(c.bytes), c.duration) << c.what;
  }
}

TEST(WavReader, FormatChunkCutShortGivesNoByteRate) {
  // The fmt chunk starts at 12; its byte rate would lie at 28..31.
  const Bytes full = Wav().fmt(1, 16, 16000).bytes;
  const Bytes ends18After(full.begin(), full.begin() + 12 + 18);
  const Bytes ends20After(full.begin(), full.begin() + 12 + 20);
  EXPECT_EQ(wavDuration(ends18After), std::nullopt);
  EXPECT_EQ(wavDuration(ends20After), std::nullopt);  // no data chunk follows
  EXPECT_EQ(wavPeaks(ends20After), std::nullopt);

  // A fmt chunk whose size claims more than the file has: its header still
  // gives the byte rate, and the walk then runs off the end without a data chunk.
  Bytes claimsMore = Wav().fmt(1, 16, 16000).data({}, 16000).bytes;
  claimsMore[16] = 0x40;  // fmt size 64: the data chunk is swallowed
  EXPECT_EQ(wavDuration(claimsMore), std::nullopt);
}

TEST(WavReader, OddChunkIsFollowedByItsPadByte) {
  const Bytes padded = Wav().fmt().other("LIST", 5).data(steady(160, 32767)).bytes;
  ASSERT_TRUE(wavPeaks(padded));
  EXPECT_THAT(*wavPeaks(padded), testing::Each(testing::DoubleNear(1.0, 1e-4)));
  EXPECT_EQ(wavDuration(padded), milliseconds(20));

  // Written without the pad byte, the walk lands one byte off and finds no data.
  const Bytes unpadded = Wav().fmt().other("LIST", 5, false).data(steady(160, 32767)).bytes;
  EXPECT_EQ(wavPeaks(unpadded), std::nullopt);
  EXPECT_EQ(wavDuration(unpadded), std::nullopt);
}

TEST(WavReader, HugeChunkSizeDoesNotWrapTheOffset) {
  // A chunk of size 0xFFFFFFFF: with 32-bit offsets 12 + 8 + 0xFFFFFFFF + 1
  // wraps to 20, right onto the well-formed chunks hidden in its "data".
  Wav wav;
  putId(wav.bytes, "JUNK");
  putU32(wav.bytes, 0xFFFFFFFFu);
  wav.fmt().data(steady(160, 32767));
  EXPECT_EQ(wavPeaks(wav.bytes), std::nullopt);
  EXPECT_EQ(wavDuration(wav.bytes), std::nullopt);
}

TEST(WavReader, EnvelopeLevelsOnTheSixtyDecibelScale) {
  struct Case {
    const char* what;
    std::vector<std::int16_t> samples;
    double level;
  } cases[] = {
      {"silence", std::vector<std::int16_t>(1600, 0), 0.0},
      {"full-scale square", steady(1600, 32767), 1.0},
      {"-32768 counts as full scale", std::vector<std::int16_t>(1600, -32768), 1.0},
      {"steady 328 is about -40 dB", steady(1600, 328), 1.0 / 3},
      {"below -60 dB clamps to 0", steady(1600, 16), 0.0},
      {"a single step above 0", steady(1600, 1), 0.0},
  };
  for (const Case& c : cases) {
    const auto peaks = wavPeaks(Wav().fmt().data(c.samples).bytes);
    ASSERT_TRUE(peaks) << c.what;
    ASSERT_EQ(peaks->size(), kWavPeakCount) << c.what;
    EXPECT_THAT(*peaks, testing::Each(testing::DoubleNear(c.level, 2e-3))) << c.what;
  }
}

TEST(WavReader, EnvelopeSlicesFollowTheSamples) {
  // 320 samples: two per slice; one loud sample lights exactly its slice.
  std::vector<std::int16_t> samples(320, 0);
  samples[0] = 32767;
  samples[201] = -32768;  // slice 100
  samples[319] = 3277;    // slice 159, -20 dB
  const auto peaks = wavPeaks(Wav().fmt().data(samples).bytes);
  ASSERT_TRUE(peaks);
  for (std::size_t i = 0; i < kWavPeakCount; ++i) {
    const double expected = i == 0 || i == 100 ? 1.0 : i == 159 ? 2.0 / 3 : 0.0;
    EXPECT_NEAR((*peaks)[i], expected, 1e-3) << "slice " << i;
  }
}

TEST(WavReader, ShortSoundRepeatsItsSamplesOverTheSlices) {
  const auto peaks = wavPeaks(Wav().fmt().data({0, 32767}).bytes);
  ASSERT_TRUE(peaks);
  for (std::size_t i = 0; i < kWavPeakCount; ++i) {
    EXPECT_NEAR((*peaks)[i], i < 80 ? 0.0 : 1.0, 1e-4) << "slice " << i;
  }
}

TEST(WavReader, EnvelopeReadsOnlyTheSamplesThatAreThere) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<double> firstAndLast;
  } cases[] = {
      // Declared 10000 bytes, two samples present: the two are the sound.
      {"truncated data", Wav().fmt().data({0, 32767}, 10000).bytes, {0.0, 1.0}},
      // Size 0 reads to the end of the file, the trailing chunk's bytes included.
      {"data size 0 reads to the end",
       Wav().fmt().data({0, 0}, 0).raw({0xff, 0x7f}).bytes,
       {0.0, 1.0}},
      // The declared size stops the read before what follows the chunk.
      {"declared size stops the read",
       Wav().fmt().data({0, 0}).raw({0xff, 0x7f}).bytes,
       {0.0, 0.0}},
      // An odd byte after the last whole sample is not a sample.
      {"trailing odd byte", Wav().fmt().data({0}, 3).raw({0x7f}).bytes, {0.0, 0.0}},
      {"no samples at all", Wav().fmt().data({}, 0).bytes, {0.0, 0.0}},
      {"a single byte", Wav().fmt().data({}, 1).raw({0x7f}).bytes, {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const auto peaks = wavPeaks(c.bytes);
    ASSERT_TRUE(peaks) << c.what;
    ASSERT_EQ(peaks->size(), kWavPeakCount) << c.what;
    EXPECT_NEAR(peaks->front(), c.firstAndLast[0], 1e-4) << c.what;
    EXPECT_NEAR(peaks->back(), c.firstAndLast[1], 1e-4) << c.what;
  }
}

}  // namespace
}  // namespace tavrin
