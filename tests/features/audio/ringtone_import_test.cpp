#include "src/features/audio/presentation/ringtone_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/features/audio/domain/wav_reader.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/temp_home.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

using testing_support::awaitTask;

// A 16-bit mono WAV at 8 kHz whose data chunk declares `declared` bytes;
// `actual` bytes of it are written (the rest, when the file is grown sparse,
// reads as zeros).
std::string wavHeader(std::uint32_t declared) {
  std::string h = "RIFF____WAVEfmt ";
  auto u32 = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&h](unsigned v) {
    h.push_back(static_cast<char>(v & 0xff));
    h.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  h += "data";
  u32(declared);
  return h;
}

fs::path write(const fs::path& p, const std::string& bytes, std::uintmax_t growTo = 0) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  if (growTo) fs::resize_file(p, growTo);  // sparse: nothing is really written
  return p;
}

std::string refusal(const fs::path& chosen) {
  try {
    awaitTask(importRingtone(chosen.string(), 1700000000000));
  } catch (const RingtoneImportError& e) {
    return e.what();
  }
  return "(imported)";
}

TEST(RingtoneImport, CopiesAWavUnderItsCleanedName) {
  testing_support::TempHome home;
  const fs::path chosen = write(home.root() / "elegidos/Ñandú (1).wav", wavHeader(4) + "abcd");
  const std::string target = awaitTask(importRingtone(chosen.string(), 1700000000000));
  EXPECT_EQ(target, ringtonesDir() + "/1700000000000-_and_ _1_.wav");
  EXPECT_EQ(fs::file_size(target), fs::file_size(chosen));
  EXPECT_EQ(listAudioFiles(ringtonesDir()), std::vector<std::string>{target});
}

TEST(RingtoneImport, RefusesWithAReasonAndCopiesNothing) {
  testing_support::TempHome home;
  const fs::path dir = home.root() / "elegidos";
  struct Case {
    const char* what;
    fs::path chosen;
    std::string reason;
  } cases[] = {
      {"text file", write(dir / "notas.wav", "no soy audio"), kNotAWav},
      {"no data chunk", write(dir / "corto.wav", wavHeader(0).substr(0, 36)), kNotAWav},
      {"empty", write(dir / "vacio.wav", ""), kNotAWav},
      // 3 GB on disk (sparse): refused from its size alone, before any read.
      {"huge", write(dir / "pelicula.wav", wavHeader(0xFFFFFFF0u), 3ull << 30), kRingtoneTooLarge},
      {"missing", dir / "no-esta.wav",
       "No se pudo abrir el archivo " + (dir / "no-esta.wav").string()},
      {"a folder", dir, "No se pudo abrir el archivo " + dir.string()},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.chosen), c.reason) << c.what;
  EXPECT_TRUE(listAudioFiles(ringtonesDir()).empty());
}

TEST(RingtoneImport, AnEncodingTheEngineCannotPlayIsConvertedOrRefused) {
  testing_support::TempHome home;
  // What `sox -n tone.wav synth 2 sine 440` writes: 32-bit PCM, extensible.
  std::string tone = "RIFF____WAVEfmt ";
  auto u32 = [&tone](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) tone.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&tone](unsigned v) {
    tone.push_back(static_cast<char>(v & 0xff));
    tone.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  u32(40), u16(0xFFFE), u16(1), u32(48000), u32(192000), u16(4), u16(32);
  u16(22), u16(32), u32(4), u16(1);
  tone += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);
  tone += "fact";
  u32(4), u32(96000);
  tone += "data";
  u32(96000 * 4);
  for (int i = 0; i < 96000; ++i) {
    u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(
        std::lround(std::sin(2 * M_PI * 440 * i / 48000.0) * 2000000000.0))));
  }
  const fs::path chosen = write(home.root() / "tono.wav", tone);
  const std::string target = awaitTask(importRingtone(chosen.string(), 1700000000000));
  std::ifstream in(target, std::ios::binary);
  const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  ASSERT_EQ(stored.size(), 44u + 96000 * 2) << "16-bit samples, the same two seconds";
  EXPECT_EQ(stored[20] | (stored[21] << 8), 1) << "plain PCM, as the engine reads it";
  EXPECT_EQ(stored[34], 16);
  EXPECT_EQ(wavDuration(stored), std::chrono::milliseconds(2000));
  const auto peaks = wavPeaks(stored);
  ASSERT_TRUE(peaks) << "a 16-bit PCM file";
  EXPECT_GT(*std::min_element(peaks->begin(), peaks->end()), 0.9) << "the tone, not silence";

  // ADPCM: nothing this program can turn into what the engine plays.
  std::string adpcm = wavHeader(4) + "abcd";
  adpcm[20] = 0x11;
  adpcm[34] = 4;
  EXPECT_EQ(refusal(write(home.root() / "adpcm.wav", adpcm)), kWavNotPlayable);
  EXPECT_EQ(listAudioFiles(ringtonesDir()), std::vector<std::string>{target});
}

TEST(RingtoneImport, ReadsOnlyTheHeadOfALargeFile) {
  // 40 MB of samples after a valid header, below the limit: accepted from the
  // head's declaration (the samples are not needed to tell it is a WAV).
  testing_support::TempHome home;
  const std::uint32_t samples = 40u << 20;
  const fs::path chosen =
      write(home.root() / "largo.wav", wavHeader(samples), 44 + std::uintmax_t{samples});
  const std::string target = awaitTask(importRingtone(chosen.string(), 5));
  EXPECT_EQ(fs::file_size(target), 44 + std::uintmax_t{samples});

  // A WAV whose first chunk is longer than the part that is read: its data
  // chunk lies beyond the head and the file is refused rather than read whole.
  std::string junk = "RIFF____WAVEJUNK";
  const std::uint32_t junkSize = 2u << 20;
  for (int i = 0; i < 4; ++i) junk.push_back(static_cast<char>((junkSize >> (8 * i)) & 0xff));
  const fs::path padded = write(home.root() / "relleno.wav", junk, 20 + junkSize);
  {
    std::ofstream tail(padded, std::ios::binary | std::ios::in | std::ios::ate);
    tail << wavHeader(4).substr(12) << "abcd";  // fmt and data after the long chunk
  }
  EXPECT_EQ(refusal(padded), kNotAWav);
}

}  // namespace
}  // namespace tavrin
