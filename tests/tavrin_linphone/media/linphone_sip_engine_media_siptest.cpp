// The real engine's audio operations on a private PulseAudio server (a null
// sink and a null source): devices, stock ringtones, key tones, microphone
// recording and local playback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/features/autoanswer/data/audio_files_io.h"
#include "tests/tavrin_linphone/engine_sandbox.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

using namespace tavrin;
using engine_test::EngineSandbox;
using media_test::SharedPulse;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using testing_support::awaitTask;
using testing_support::runFor;
using testing_support::runUntil;
namespace fs = std::filesystem;

namespace {

// What a command printed on its standard output.
std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// A mono WAV tone of that many seconds, made by sox.
std::string makeTone(const std::string& path, double seconds) {
  const std::string command = "sox -n -r 8000 -c 1 -b 16 '" + path + "' synth " +
                              std::to_string(seconds) + " sine 440 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("sox could not write " + path);
  return path;
}

// The length of a sound file in seconds as sox reads it; nothing when it is no
// valid sound file.
std::optional<double> soundSeconds(const std::string& path) {
  const std::string out = commandOutput("soxi -D '" + path + "' 2>/dev/null");
  if (out.empty()) return std::nullopt;
  return std::stod(out);
}

bool isWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  return in && std::string(head, 4) == "RIFF" && std::string(head + 8, 4) == "WAVE";
}

template <typename T>
std::string failureMessage(const platform::Task<T>& task) {
  try {
    awaitTask(task);
  } catch (const SipException& e) {
    return e.message();
  }
  return "(no SipException)";
}

class EngineMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SharedPulse::server().waitReady()) << SharedPulse::server().log();
    engine = sandbox_.engine();
  }
  void TearDown() override {
    if (engine) awaitTask(engine->dispose());
    engine.reset();
  }

  // The id of the first device with that name.
  std::string deviceId(const std::string& name) {
    const std::vector<AudioDevice> devices = awaitTask(engine->audioDevices(true));
    for (const AudioDevice& d : devices) {
      if (d.name == name) return d.id;
    }
    ADD_FAILURE() << "no device named " << name << " in " << ::testing::PrintToString(devices);
    return "";
  }

  std::string file(const std::string& name) const { return sandbox_.root() + "/" + name; }

  // A new engine in place of the current one, which is disposed of.
  void renewEngine() {
    awaitTask(engine->dispose());
    engine = sandbox_.engine();
  }

 private:
  EngineSandbox sandbox_;

 protected:
  std::shared_ptr<LinphoneSipEngine> engine;
};

}  // namespace

TEST_F(EngineMedia, ListsTheNullSinkAsOutputAndTheNullSourceAsInput) {
  const std::vector<AudioDevice> devices = awaitTask(engine->audioDevices(true));
  std::optional<AudioDevice> output, input;
  for (const AudioDevice& d : devices) {
    EXPECT_FALSE(d.id.empty());
    if (d.name == "Null Output") output = d;
    if (d.name == "Null Input") input = d;
  }
  ASSERT_TRUE(output && input) << ::testing::PrintToString(devices);
  EXPECT_TRUE(output->canPlay);
  EXPECT_TRUE(input->canRecord);
  EXPECT_FALSE(input->canPlay);
  // Without a rescan the same list, in the same order.
  EXPECT_EQ(awaitTask(engine->audioDevices(false)), devices);
}

TEST_F(EngineMedia, StockRingtonesResolveBesideTheDefaultRing) {
  EXPECT_THAT(
      awaitTask(engine->builtInRingtones()),
      ElementsAre("notes_of_the_optimistic.mkv", "oldphone-mono.wav", "four_hands_together.mkv",
                  "house_keeping.mkv", "its_a_game.mkv", "leaving_dreams.mkv", "soft_as_snow.mkv"));

  const std::optional<std::string> oldPhone =
      awaitTask(engine->ringtoneFile("builtin:oldphone-mono.wav"));
  ASSERT_TRUE(oldPhone);
  EXPECT_THAT(*oldPhone, EndsWith("/oldphone-mono.wav"));
  EXPECT_TRUE(fs::exists(*oldPhone));

  // Only the stock names count, even for a file that does sit there.
  const std::string beside = fs::path(*oldPhone).parent_path().string();
  for (const auto& name : {"CMakeLists.txt", "../rings/oldphone-mono.wav", "", "nada.wav"}) {
    EXPECT_EQ(awaitTask(engine->ringtoneFile(std::string("builtin:") + name)), std::nullopt)
        << name;
  }

  // Any other value is a path of its own.
  const std::string own = makeTone(file("propio.wav"), 0.2);
  EXPECT_EQ(awaitTask(engine->ringtoneFile(own)), own);
  EXPECT_EQ(awaitTask(engine->ringtoneFile(file("falta.wav"))), std::nullopt);
  EXPECT_EQ(awaitTask(engine->ringtoneFile(beside + "/oldphone-mono.wav")),
            beside + "/oldphone-mono.wav");
}

TEST_F(EngineMedia, KeyTonesPlayForAnyOneCharacterKey) {
  // None of these plays, nor starts the library.
  for (const std::string& key :
       std::vector<std::string>{"", "12", "ģ", "\xF1", std::string("1\0", 2)}) {
    awaitTask(engine->playKeyTone(key));
  }
  EXPECT_EQ(engine->nativeCore(), nullptr);

  // Each of these starts the library to play its tone, dial-pad key or not.
  for (const char* key : {"x", "+", "ñ", "#"}) {
    renewEngine();
    awaitTask(engine->playKeyTone(key));
    EXPECT_NE(engine->nativeCore(), nullptr) << key;
    runFor(150);
  }
  for (const char* key : {"5", "*", "D", "z"}) awaitTask(engine->playKeyTone(key));
  runFor(200);
}

TEST_F(EngineMedia, RecordsTheMicrophoneIntoAWavFile) {
  const std::string path = file("grabaciones/nueva/prueba.wav");
  EXPECT_EQ(engine->micRecordingLevel(), 0.0);
  awaitTask(engine->startMicRecording(path, deviceId("Null Input")));
  EXPECT_TRUE(fs::is_directory(file("grabaciones/nueva")));

  bool levelInRange = true;
  runUntil(
      [&] {
        const double level = engine->micRecordingLevel();
        levelInRange = levelInRange && level >= 0 && level <= 1;
        return false;
      },
      2000);
  EXPECT_TRUE(levelInRange);

  const std::chrono::milliseconds recorded = awaitTask(engine->stopMicRecording());
  EXPECT_GT(recorded.count(), 1000);
  EXPECT_LT(recorded.count(), 4000);
  EXPECT_EQ(engine->micRecordingLevel(), 0.0);
  EXPECT_EQ(awaitTask(engine->stopMicRecording()).count(), 0);

  EXPECT_TRUE(isWav(path));
  const std::optional<double> seconds = soundSeconds(path);
  ASSERT_TRUE(seconds);
  EXPECT_GT(*seconds, 1.0);
  EXPECT_LT(*seconds, 4.0);
}

TEST_F(EngineMedia, AnUnknownMicrophoneFailsAndLeavesNothingRecording) {
  const std::string first = file("primera.wav");
  awaitTask(engine->startMicRecording(first, std::nullopt));
  runFor(500);

  // The running recording is stopped first, then the unknown device refused.
  const std::string second = file("segunda.wav");
  EXPECT_EQ(failureMessage(engine->startMicRecording(second, "no-existe")),
            "El micrófono no está conectado");
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(engine->micRecordingLevel(), 0.0);
  EXPECT_EQ(awaitTask(engine->stopMicRecording()).count(), 0);
  EXPECT_TRUE(soundSeconds(first));
}

TEST_F(EngineMedia, PlaysAFileLocallyToItsEnd) {
  const std::string tone = makeTone(file("tono.wav"), 1.0);
  const platform::Task<void> playing = engine->playLocal(tone, deviceId("Null Output"));
  EXPECT_FALSE(playing.isDone());
  awaitTask(playing, 6000);  // its length plus the three-second margin, at most
}

TEST_F(EngineMedia, A32BitWavPlaysOnlyOnceStoredAs16BitPcm) {
  // What `sox -n tone.wav synth 2 sine 440` writes: 32-bit PCM at 48 kHz.
  const std::string wide = file("ancho.wav");
  ASSERT_EQ(std::system(("sox -n '" + wide + "' synth 2 sine 440 >/dev/null 2>&1").c_str()), 0);
  const std::string stored = file("timbres/ancho.wav");
  awaitTask(copyPlayableWav(wide, stored));
  EXPECT_EQ(commandOutput("soxi -b '" + stored + "' 2>/dev/null"), "16\n");
  const auto playedFor = [&](const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    try {
      awaitTask(engine->playLocal(path, deviceId("Null Output")), 8000);
    } catch (const SipException&) {
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const double original = playedFor(wide);
  const double copy = playedFor(stored);
  std::printf("32-bit original played %.2f s, the 16-bit copy %.2f s\n", original, copy);
  // The copy plays its two seconds; the original is not read as sound.
  EXPECT_GT(copy, 1.5);
  EXPECT_LT(original, 1.0);
}

TEST_F(EngineMedia, ASecondLocalPlaybackStopsTheFirst) {
  const std::string longTone = makeTone(file("largo.wav"), 8.0);
  const std::string shortTone = makeTone(file("corto.wav"), 0.5);
  const platform::Task<void> first = engine->playLocal(longTone, std::nullopt);
  runFor(300);
  ASSERT_FALSE(first.isDone());

  const platform::Task<void> second = engine->playLocal(shortTone, std::nullopt);
  awaitTask(first, 2000);  // stopped, without an error
  EXPECT_FALSE(second.isDone());
  awaitTask(second, 5000);
}

TEST_F(EngineMedia, LocalPlaybackFailuresNameTheirCause) {
  const std::string longTone = makeTone(file("largo.wav"), 8.0);
  const platform::Task<void> playing = engine->playLocal(longTone, std::nullopt);
  runFor(200);

  // A missing file fails at once and leaves the running playback alone.
  const std::string missing = file("no/esta.wav");
  EXPECT_EQ(failureMessage(engine->playLocal(missing, std::nullopt)),
            "No existe el archivo " + missing);
  EXPECT_FALSE(fs::exists(file("no")));
  runFor(200);
  EXPECT_FALSE(playing.isDone());

  // An unknown output stops it and fails.
  EXPECT_EQ(failureMessage(engine->playLocal(longTone, "no-existe")),
            "La salida no está conectada");
  awaitTask(playing, 1000);

  // A file the player cannot read.
  const std::string bogus = file("roto.wav");
  std::ofstream(bogus) << "esto no es audio";
  EXPECT_EQ(failureMessage(engine->playLocal(bogus, std::nullopt)),
            "No se pudo abrir el audio " + bogus);

  // Nothing plays afterwards: the stop completes at once.
  EXPECT_TRUE(engine->stopLocalPlayback().isDone());
}

TEST_F(EngineMedia, StopLocalPlaybackEndsThePlayback) {
  EXPECT_TRUE(engine->stopLocalPlayback().isDone());
  const platform::Task<void> playing =
      engine->playLocal(makeTone(file("largo.wav"), 8.0), std::nullopt);
  runFor(200);
  const platform::Task<void> stopping = engine->stopLocalPlayback();
  awaitTask(stopping, 1000);
  EXPECT_TRUE(playing.isDone());
  awaitTask(playing);
}

TEST_F(EngineMedia, DisposeStopsTheRecordingAndThePlayback) {
  const std::string path = file("al-cerrar.wav");
  awaitTask(engine->startMicRecording(path, std::nullopt));
  const platform::Task<void> playing =
      engine->playLocal(makeTone(file("largo.wav"), 8.0), std::nullopt);
  runFor(700);

  awaitTask(engine->dispose(), 5000);
  EXPECT_TRUE(playing.isDone());
  awaitTask(playing);
  EXPECT_EQ(engine->micRecordingLevel(), 0.0);
  EXPECT_TRUE(soundSeconds(path));
  EXPECT_EQ(failureMessage(engine->playLocal(path, std::nullopt)), "El motor SIP ya se cerró");
}
