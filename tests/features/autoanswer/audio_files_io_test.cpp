#include "src/features/autoanswer/data/audio_files_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/run_loop.h"
#include "tests/velkira/storage/temp_home.h"

namespace fs = std::filesystem;
using testing_support::awaitTask;

namespace tavrin {
namespace {

void writeBytes(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(AudioDirectory, FollowsTheDataHomeAtEveryUse) {
  testing_support::TempHome home;
  setenv("XDG_DATA_HOME", "/srv/datos", 1);
  EXPECT_EQ(audioDir(), "/srv/datos/tavrin_connect/audio");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/operadora", 1);
  EXPECT_EQ(audioDir(), "/home/operadora/.local/share/tavrin_connect/audio");
  unsetenv("HOME");
  EXPECT_EQ(audioDir(), (fs::temp_directory_path() / ".local/share/tavrin_connect/audio").string());
}

TEST(AudioDirectory, NamesItsFiles) {
  testing_support::TempHome home;
  const std::string dir = audioDir();
  EXPECT_EQ(microphoneTestPath(), dir + "/prueba-microfono.wav");
  EXPECT_EQ(voiceMessagePathFor("a1b2-c3@pbx"), dir + "/mensajes/a1b2-c3@pbx.wav");
  EXPECT_TRUE(
      std::regex_match(newGreetingPath(), std::regex(dir + "/grabaciones/[0-9]{16}\\.wav")));
}

TEST(AudioDirectory, RefusesCallIdsThatWouldNameAnotherFolder) {
  testing_support::TempHome home;
  for (const std::string& id :
       std::vector<std::string>{"", ".", "..", "../../.bashrc", "a/b", std::string("a\0b", 3)}) {
    EXPECT_THROW(voiceMessagePathFor(id), AudioFileError) << id;
  }
  // Dots inside an id are harmless: it stays one file name in mensajes/.
  EXPECT_NO_THROW(voiceMessagePathFor("..x.."));
}

TEST(AudioFiles, DeletesOnlyInsideTheAudioDirectory) {
  testing_support::TempHome home;
  const fs::path inside = fs::path(audioDir()) / "grabaciones/1.wav";
  const fs::path outside = fs::path(audioDir()).parent_path() / "passwords.json";
  writeBytes(inside, "RIFF");
  writeBytes(outside, "{}");

  awaitTask(deleteAudioFile(inside.string()));
  EXPECT_FALSE(fs::exists(inside));
  // Already gone: nothing to do, no error.
  EXPECT_NO_THROW(awaitTask(deleteAudioFile(inside.string())));

  for (const std::string& path :
       std::vector<std::string>{outside.string(), audioDir() + "/../passwords.json", audioDir(),
                                audioDir() + "/", std::string("relative.wav")}) {
    EXPECT_THROW(awaitTask(deleteAudioFile(path)), AudioFileError) << path;
  }
  EXPECT_TRUE(fs::exists(outside));
}

TEST(AudioFiles, ReadsCopiesAndLists) {
  testing_support::TempHome home;
  const fs::path source = fs::path(audioDir()).parent_path() / "elegido.wav";
  writeBytes(source, "RIFF1234WAVE");

  EXPECT_EQ(awaitTask(readAudioFile(audioDir() + "/nada.wav")), std::nullopt);
  const std::string target = ringtonesDir() + "/2-elegido.wav";
  EXPECT_EQ(awaitTask(copyAudioFile(source.string(), target)), target);
  const auto bytes = awaitTask(readAudioFile(target));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "RIFF1234WAVE");
  EXPECT_TRUE(audioFileExists(target));

  writeBytes(fs::path(ringtonesDir()) / "1-otro.wav", "x");
  fs::create_directories(fs::path(ringtonesDir()) / "sub");
  writeBytes(fs::path(ringtonesDir()) / "sub/3.wav", "x");
  EXPECT_EQ(listAudioFiles(ringtonesDir()),
            (std::vector<std::string>{ringtonesDir() + "/1-otro.wav",
                                      ringtonesDir() + "/2-elegido.wav"}));
  EXPECT_TRUE(listAudioFiles(audioDir() + "/no-existe").empty());

  EXPECT_THROW(awaitTask(copyAudioFile(audioDir() + "/no-existe.wav", target)), AudioFileError);
}

TEST(AudioFiles, RefusesToReadAFileLargerThanTheLimitWhole) {
  testing_support::TempHome home;
  const fs::path big = fs::path(audioDir()) / "grande.wav";
  writeBytes(big, std::string(2048, 'x'));
  EXPECT_THROW(awaitTask(readAudioFile(big.string(), 1024)), AudioFileError);
  EXPECT_EQ(awaitTask(readAudioFile(big.string(), 2048))->size(), 2048u);
}

}  // namespace
}  // namespace tavrin
