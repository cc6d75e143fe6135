// One visit of the greeting editor on the fake engine (whose microphone
// writes a file where it is told to) and a real settings store: takes,
// imports, saving, and the files a visit leaves behind.
#include "src/features/autoanswer/presentation/greeting_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/async/manual_clock.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing_support::awaitTask;

// A WAV file of that format code and sample size around 16 bytes of samples.
std::string wavFile(unsigned code, unsigned bits) {
  std::string h = "RIFF____WAVEfmt ";
  auto u32 = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&h](unsigned v) {
    h.push_back(static_cast<char>(v & 0xff));
    h.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  u32(16), u16(code), u16(1), u32(8000), u32(8000 * bits / 8), u16(bits / 8 ? bits / 8 : 1),
      u16(bits);
  h += "data";
  u32(16);
  return h + std::string(16, '\x40');
}

class GreetingEditorTest : public ::testing::Test {
 protected:
  GreetingEditorTest() {
    testing_support::useEngine(container, engine);
    engine->onCommand = [](const testing_support::FakeSipEngine::Command& c) {
      if (c.member != "startMicRecording") return;
      fs::create_directories(fs::path(c.args[0]).parent_path());
      std::ofstream(c.args[0]) << "RIFF";
    };
  }
  ~GreetingEditorTest() override {
    container.dispose();
    testing_support::settleApp();
  }

  // A take of the given length; its path.
  std::string take(GreetingEditor& editor, milliseconds length,
                   std::optional<std::string> expectedError = std::nullopt) {
    EXPECT_EQ(awaitTask(editor.toggleRecording()), std::nullopt);
    const std::string path = engine->commandsOf("startMicRecording").back();
    engine->micRecordingLength = length;
    EXPECT_EQ(awaitTask(editor.toggleRecording()), expectedError);
    clock.advance(1);  // distinct greeting paths
    // "startMicRecording(<path>, null)"
    return path.substr(path.find('(') + 1, path.find(',') - path.find('(') - 1);
  }
  std::vector<std::string> greetingFiles() { return listAudioFiles(greetingsDir()); }

  platform::ManualClock clock;
  testing_support::StorageTestEnv env;
  std::shared_ptr<testing_support::FakeSipEngine> engine =
      std::make_shared<testing_support::FakeSipEngine>();
  platform::state::Container container;
};

TEST_F(GreetingEditorTest, AShortTakeIsRefusedAndItsFileGoesWithTheVisit) {
  GreetingEditor editor(container, std::nullopt);
  int changes = 0;
  editor.onChange = [&] { ++changes; };
  const std::string path = take(editor, milliseconds(499), GreetingEditor::kEmptyRecording);
  EXPECT_EQ(editor.present().audioTitle, "Sin audio");
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(engine->commandsOf("stopLocalPlayback").size(), 1u) << "no preview into the microphone";
  editor.leave();
  testing_support::settleApp();
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(GreetingEditorTest, TheRecordingClockCountsWhileTheMicrophoneRecords) {
  GreetingEditor editor(container, std::nullopt);
  awaitTask(editor.toggleRecording());
  clock.advance(2250);
  EXPECT_EQ(editor.present().audioTitle, "Grabando… 00:02");
  EXPECT_EQ(editor.present().mainButton, "Detener");
  EXPECT_FALSE(editor.present().importEnabled);
}

TEST_F(GreetingEditorTest, TwoTakesAndASaveKeepOnlyTheSecondOne) {
  auto editor = std::make_unique<GreetingEditor>(container, std::nullopt);
  const std::string first = take(*editor, milliseconds(3000));
  const std::string second = take(*editor, milliseconds(4000));
  editor->setName("  Fuera de horario ");
  const std::optional<Greeting> saved = awaitTask(editor->save());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "Fuera de horario");
  EXPECT_EQ(saved->path, second);
  EXPECT_EQ(saved->duration, milliseconds(4000));
  EXPECT_EQ(saved->id.rfind("gr-", 0), 0u);
  EXPECT_EQ(container.read(greetingsProvider).general(), saved) << "the first one saved";
  editor.reset();  // the screen closes
  testing_support::settleApp();
  EXPECT_THAT(greetingFiles(), testing::ElementsAre(second));
}

// An Escape keeps the screen while the visit holds what no save kept: a
// name typed, a take (or one under way), a name changed on a stored one.
TEST_F(GreetingEditorTest, UnsavedChangesAreANameOrASoundNoSaveKept) {
  GreetingEditor fresh(container, std::nullopt);
  EXPECT_FALSE(fresh.hasUnsavedChanges());
  fresh.setName("Feriado");
  EXPECT_TRUE(fresh.hasUnsavedChanges());
  fresh.setName("");
  EXPECT_FALSE(fresh.hasUnsavedChanges()) << "typed and erased";
  awaitTask(fresh.toggleRecording());
  EXPECT_TRUE(fresh.hasUnsavedChanges()) << "recording";
  engine->micRecordingLength = milliseconds(3000);
  awaitTask(fresh.toggleRecording());
  EXPECT_TRUE(fresh.hasUnsavedChanges()) << "a take";
  fresh.setName("Feriado");
  const std::optional<Greeting> saved = awaitTask(fresh.save());
  ASSERT_TRUE(saved);
  EXPECT_FALSE(fresh.hasUnsavedChanges()) << "saved";

  GreetingEditor stored(container, saved);
  EXPECT_FALSE(stored.hasUnsavedChanges());
  stored.setName("Feriados");
  EXPECT_TRUE(stored.hasUnsavedChanges());
  stored.setName("Feriado");
  EXPECT_FALSE(stored.hasUnsavedChanges());
}

TEST_F(GreetingEditorTest, LeavingWithoutSavingKeepsWhatWasThere) {
  {
    GreetingEditor editor(container, std::nullopt);
    take(editor, milliseconds(3000));
    editor.setName("Nada");
  }
  testing_support::settleApp();
  EXPECT_TRUE(greetingFiles().empty());
  EXPECT_TRUE(container.read(greetingsProvider).greetings.empty());

  // An existing greeting taken again but not saved keeps its file and record.
  GreetingEditor first(container, std::nullopt);
  take(first, milliseconds(3000));
  first.setName("Feriado");
  const Greeting stored = *awaitTask(first.save());
  first.leave();
  {
    GreetingEditor again(container, stored);
    EXPECT_EQ(again.present().title, "Editar grabación");
    take(again, milliseconds(5000));
  }
  testing_support::settleApp();
  EXPECT_THAT(greetingFiles(), testing::ElementsAre(stored.path));
  EXPECT_EQ(container.read(greetingsProvider).greetings, std::vector<Greeting>{stored});
}

TEST_F(GreetingEditorTest, RecordingAnExistingGreetingAgainReplacesItsFile) {
  GreetingEditor first(container, std::nullopt);
  take(first, milliseconds(3000));
  first.setName("Feriado");
  const Greeting stored = *awaitTask(first.save());
  first.leave();

  GreetingEditor again(container, stored);
  const std::string newer = take(again, milliseconds(6000));
  const Greeting saved = *awaitTask(again.save());
  again.leave();
  testing_support::settleApp();
  EXPECT_EQ(saved.id, stored.id);
  EXPECT_THAT(greetingFiles(), testing::ElementsAre(newer));
  EXPECT_EQ(container.read(greetingsProvider).greetings[0].duration, milliseconds(6000));
}

TEST_F(GreetingEditorTest, AnImportNamesTheGreetingOnlyWhenTheNameIsEmpty) {
  const fs::path chosen = env.home.root() / "Saludo Feriado.WAV";
  std::ofstream(chosen, std::ios::binary) << wavFile(1, 16);
  GreetingEditor editor(container, std::nullopt);
  EXPECT_EQ(awaitTask(editor.importWav(chosen.string(), "notas.txt", std::nullopt)),
            GreetingEditor::kNotWav);
  EXPECT_TRUE(greetingFiles().empty()) << "nothing copied";

  EXPECT_EQ(awaitTask(editor.importWav(chosen.string(), "Saludo Feriado.WAV", milliseconds(2500))),
            std::nullopt);
  EXPECT_EQ(editor.model().name, "Saludo Feriado");
  EXPECT_EQ(editor.present().audioTitle, "Audio de 00:02");
  editor.setName("Mío");
  clock.advance(1);
  awaitTask(editor.importWav(chosen.string(), "Otro.wav", milliseconds(1000)));
  EXPECT_EQ(editor.model().name, "Mío");
  EXPECT_TRUE(fs::exists(chosen)) << "the chosen file stays where it was";
}

TEST_F(GreetingEditorTest, AnImportIsStoredAsTheEnginePlaysItOrRefused) {
  // 32-bit PCM plays as nothing in the engine: the greeting holds a 16-bit copy.
  const fs::path wide = env.home.root() / "ancho.wav";
  std::ofstream(wide, std::ios::binary) << wavFile(1, 32);
  GreetingEditor editor(container, std::nullopt);
  EXPECT_EQ(awaitTask(editor.importWav(wide.string(), "ancho.wav", milliseconds(500))),
            std::nullopt);
  ASSERT_TRUE(editor.model().audioPath);
  std::ifstream in(*editor.model().audioPath, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(stored.size(), 44u);
  EXPECT_EQ(stored[20], 1) << "PCM";
  EXPECT_EQ(stored[34], 16) << "16 bits";
  EXPECT_EQ(stored.size(), 44u + 8) << "four samples of 32 bits, now of 16";
  EXPECT_EQ(editor.model().audioDuration, milliseconds(500));

  // An encoding that cannot be converted is told, and nothing is kept.
  const fs::path adpcm = env.home.root() / "comprimido.wav";
  std::ofstream(adpcm, std::ios::binary) << wavFile(0x11, 4);
  GreetingEditor other(container, std::nullopt);
  EXPECT_EQ(awaitTask(other.importWav(adpcm.string(), "comprimido.wav", milliseconds(500))),
            std::string(kWavNotPlayable));
  EXPECT_EQ(other.model().audioPath, std::nullopt);
  EXPECT_EQ(greetingFiles().size(), 1u) << "only the first import's copy";
}

}  // namespace
}  // namespace tavrin
