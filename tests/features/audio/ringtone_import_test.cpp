#include "src/features/audio/presentation/ringtone_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
