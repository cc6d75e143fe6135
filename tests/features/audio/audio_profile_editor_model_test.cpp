// The profile editor's decisions on a fake engine and a manual clock: the
// microphone test, the two playback tests, saving and leaving.
#include "src/features/audio/presentation/audio_profile_editor_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/manual_clock.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/call/presentation/toast_sink.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace fs = std::filesystem;

namespace tavrin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::FakeSipEngine;
using testing_support::settleApp;
using testing_support::StorageTestEnv;

// Keeps each toast as one string of type and message, such as "success: Guardado: Auriculares", so
// a single comparison checks the kind, the text and the order of the toasts.
struct Toasts : ToastSink {
  void show(const std::string& message, ToastType type) override {
    shown.push_back(std::string(nameOf(type)) + ": " + message);
  }
  std::vector<std::string> shown;
};

// A 16-bit WAV of full-scale samples, as the engine would leave the test file.
void writeLoudWav(const std::string& path) {
  // The four underscores only hold the place of the RIFF size field, so that what follows sits at
  // its usual offset; they are not a real length.
  std::string bytes = "RIFF____WAVEfmt ";
  const unsigned char fmt[] = {16, 0, 0,    0,    1, 0, 1, 0, 0x40, 0x1f,
                               0,  0, 0x80, 0x3e, 0, 0, 2, 0, 16,   0};
  bytes.append(reinterpret_cast<const char*>(fmt), sizeof fmt);
  bytes += "data";
  const unsigned char size[] = {0x40, 1, 0, 0};  // 320 bytes
  bytes.append(reinterpret_cast<const char*>(size), 4);
  // 160 samples of two bytes fill the 320 bytes declared above. Low byte first, each one is
  // 0x7fff, the largest positive 16-bit value.
  for (int i = 0; i < 160; ++i) bytes += "\xff\x7f";
  // An output stream does not create missing directories: without this the file would silently not
  // be written.
  fs::create_directories(fs::path(path).parent_path());
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // when the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each test opens the model on a real container with a fake engine, a recording toast sink and a
// clock that moves only when told to. Calls on the model start tasks, so a test awaits them or
// settles the loop before it reads the state.
class EditorModelTest : public ::testing::Test {
 protected:
  EditorModelTest() {
    testing_support::useEngine(container, engine);
    container.overrideWith(toastSinkProvider, [this](platform::state::Ref&) { return toasts; });
    // Each device has one ability only, recording or playing, so an entry in the wrong row would
    // show. The "(card 1)" in the name lets the tests tell the shown label from the stored name.
    engine->devices = {{"pa:mic", "Micrófono USB (card 1)", true, false},
                       {"pa:out", "Parlantes", false, true}};
    settleApp();
  }
  // The model goes first because its destruction starts work that still uses the container and the
  // engine. The loop settles to let that work end before the container is disposed, and once more
  // for what the disposal leaves queued.
  ~EditorModelTest() override {
    model.reset();
    settleApp();
    container.dispose();
    settleApp();
  }

  // Replaces the model of an earlier call, then settles so that the device list has been answered
  // before the test looks. The closed counter is not reset, so it adds up over several calls
  // within one test.
  AudioProfileEditorModel& open(std::optional<AudioProfile> editing = std::nullopt) {
    model = std::make_shared<AudioProfileEditorModel>(container, std::move(editing),
                                                      [this] { ++closed; });
    settleApp();
    return *model;
  }
  // The reference belongs to the current model, so it must not be kept across another open() or a
  // reset of the model.
  const AudioProfileEditorState& s() { return model->state(); }
  // Moving the clock fires the timers that are due; settling then runs the tasks they started, so
  // the state is up to date on return.
  void advance(int ms) {
    clock.advance(ms);
    settleApp();
  }

  // Members are destroyed in reverse order: the model before the container, and the container
  // before the clock and the storage it works on.
  StorageTestEnv env;
  platform::ManualClock clock;
  platform::state::Container container;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<Toasts> toasts = std::make_shared<Toasts>();
  std::shared_ptr<AudioProfileEditorModel> model;
  int closed = 0;
};

TEST_F(EditorModelTest, DeviceEntriesByAbilityWithTheChosenOneThatIsGone) {
  // The stored microphone is not among the engine's devices, so the row has to add it by itself,
  // last and marked as missing. Its label swaps the "(USB)" of the stored name for
  // "(desconectado)".
  AudioProfile p{"ap-1", "Vincha", DeviceChoice{"pa:gone", "Vincha (USB)"}, {}, {}};
  open(p);
  EXPECT_EQ(s().stackTitle(), "Editar perfil de audio");
  EXPECT_THAT(s().entries(DeviceRow::microphone),
              ElementsAre(DeviceEntry{"Del sistema", "", false},
                          DeviceEntry{"Micrófono USB", "pa:mic", false},
                          DeviceEntry{"Vincha (desconectado)", "pa:gone", true}));
  EXPECT_THAT(s().entries(DeviceRow::output),
              ElementsAre(DeviceEntry{"Del sistema", "", false},
                          DeviceEntry{"Parlantes", "pa:out", false}));
  EXPECT_EQ(s().shownValue(DeviceRow::microphone), "pa:gone");

  // Choosing the missing device again must keep the stored name, "Vincha (USB)", and not take over
  // the label shown for it.
  model->choose(DeviceRow::microphone, "pa:gone");  // the "(desconectado)" entry
  EXPECT_EQ(s().input->name, "Vincha (USB)");
  model->choose(DeviceRow::output, "pa:out");
  EXPECT_EQ(s().output, (DeviceChoice{"pa:out", "Parlantes"}));
  // A value that is not an entry of the row is ignored, and the earlier choice stays.
  model->choose(DeviceRow::output, "pa:mic");  // cannot play: not an output entry
  EXPECT_EQ(s().output->id, "pa:out");
  // The empty value is the "Del sistema" entry; it is stored as no choice at all, not as a device
  // with an empty id.
  model->choose(DeviceRow::output, "");
  EXPECT_EQ(s().output, std::nullopt);

  awaitTask(model->save());  // keeps the disconnected microphone
  EXPECT_EQ(container.read(audioSettingsProvider).byId("ap-1").input->id, "pa:gone");
}

TEST_F(EditorModelTest, DeviceListFailureShowsItsErrorAndKeepsTheChoices) {
  // Only the next device query fails, so the rescan below gets the real list.
  engine->failNext("audioDevices", "No se pudo cargar liblinphone: falta");
  open(AudioProfile{"ap-1", "A", DeviceChoice{"pa:mic", "Micrófono USB (card 1)"}, {}, {}});
  EXPECT_EQ(s().devicesError(),
            "No se pudieron leer los dispositivos: No se pudo cargar liblinphone: falta");
  // With no list read, the row still offers the system's device and the stored choice, which
  // counts as disconnected because nothing confirms it is there.
  EXPECT_THAT(s().entries(DeviceRow::microphone),
              ElementsAre(testing::Field(&DeviceEntry::value, ""),
                          DeviceEntry{"Micrófono USB (desconectado)", "pa:mic", true}));
  model->rescan();
  settleApp();
  EXPECT_EQ(s().devicesError(), std::nullopt);
  // The system's entry and pa:mic, which is now listed as present: the stored choice adds no
  // second entry.
  EXPECT_EQ(s().entries(DeviceRow::microphone).size(), 2u);
  EXPECT_THAT(engine->commandsOf("audioDevices"),
              ElementsAre("audioDevices(true)", "audioDevices(true)"));
}

// What the operator changed and did not save keeps the screen on Escape;
// a change taken back counts as none.
TEST_F(EditorModelTest, UnsavedChangesAreTheNameAndTheDevicesSinceTheEditorOpened) {
  // The stored name is the engine's full name for pa:mic. Choosing the device again therefore
  // rebuilds an equal choice, which the last case needs to count as unchanged.
  const AudioProfile stored{"ap-1", "Vincha", DeviceChoice{"pa:mic", "Micrófono USB (card 1)"}, {},
                            {}};
  struct Case {
    const char* what;
    std::optional<AudioProfile> editing;
    std::function<void(AudioProfileEditorModel&)> change;
    bool unsaved;
  };
  const Case cases[] = {
      {"a new profile as it opened", std::nullopt, [](auto&) {}, false},
      {"a new profile with a name", std::nullopt, [](auto& m) { m.setName("A"); }, true},
      {"a new profile with blanks typed", std::nullopt, [](auto& m) { m.setName(" "); }, true},
      {"a new profile with a microphone", std::nullopt,
       [](auto& m) { m.choose(DeviceRow::microphone, "pa:mic"); }, true},
      {"a new profile with an output", std::nullopt,
       [](auto& m) { m.choose(DeviceRow::output, "pa:out"); }, true},
      {"a new profile's name typed and erased", std::nullopt,
       [](auto& m) {
         // The name ends as it began, empty, so the comparison is with the opening values and not
         // a mark set by the first edit.
         m.setName("A");
         m.setName("");
       },
       false},
      {"a stored profile as it opened", stored, [](auto&) {}, false},
      {"a stored profile renamed", stored, [](auto& m) { m.setName("Vincha 2"); }, true},
      {"a stored profile on the system's microphone", stored,
       [](auto& m) { m.choose(DeviceRow::microphone, ""); }, true},
      {"a stored profile with a ringer", stored,
       [](auto& m) { m.choose(DeviceRow::ringer, "pa:out"); }, true},
      {"a stored profile's device chosen again", stored,
       [](auto& m) {
         // Away to the system's microphone and back: the choice equals the stored one again.
         m.choose(DeviceRow::microphone, "");
         m.choose(DeviceRow::microphone, "pa:mic");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case opens a new model, so a change of one case cannot count as unsaved in the next.
    c.change(open(c.editing));
    EXPECT_EQ(s().hasUnsavedChanges(), c.unsaved);
  }
}

TEST_F(EditorModelTest, SaveTrimsTheNameAndKeepsAnEditedProfilesPlace) {
  // Two stored profiles make positions visible: a new one must come third, and an edited first one
  // must stay first.
  awaitTask(container.notifier(audioSettingsProvider).saveProfile({"ap-1", "Uno", {}, {}, {}}));
  awaitTask(container.notifier(audioSettingsProvider).saveProfile({"ap-2", "Dos", {}, {}, {}}));
  open();
  EXPECT_EQ(s().stackTitle(), "Nuevo perfil de audio");
  model->setName("   ");
  EXPECT_FALSE(s().canSave());
  // save() checks the name by itself and does not rely on a disabled button: with only blanks it
  // ends without closing, and the toast list below shows that it said nothing either.
  awaitTask(model->save());
  EXPECT_EQ(closed, 0);
  model->setName("  Auriculares ");
  awaitTask(model->save());
  EXPECT_THAT(toasts->shown, ElementsAre("success: Guardado: Auriculares"));
  EXPECT_EQ(closed, 1);
  const auto& profiles = container.read(audioSettingsProvider).profiles;
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profiles[2].name, "Auriculares");
  // The id of a new profile is made while saving: "ap-" and sixteen digits.
  EXPECT_THAT(profiles[2].id, testing::MatchesRegex("ap-[0-9]{16}"));

  // Opened with a stored profile, the save replaces the one with the same id instead of adding
  // another.
  open(profiles[0]);
  model->setName("Uno bis");
  awaitTask(model->save());
  // Read from the container again, so the check does not rest on the reference taken before this
  // save.
  EXPECT_EQ(container.read(audioSettingsProvider).profiles[0].name, "Uno bis");
  EXPECT_EQ(container.read(audioSettingsProvider).profiles[0].id, "ap-1");
}

TEST_F(EditorModelTest, MicrophoneTestStopsItselfAtThirtySeconds) {
  open(AudioProfile{"ap-1", "A", DeviceChoice{"pa:mic", "Mic"}, {}, {}});
  engine->micLevel = 0.25;
  // The length the engine will report when stopped. The caption takes it from here, not from the
  // clock, and shows 30,020 ms as "30.0 s".
  engine->micRecordingLength = std::chrono::milliseconds(30'020);
  awaitTask(model->toggleRecording());
  EXPECT_THAT(engine->commandsOf("startMicRecording"),
              ElementsAre("startMicRecording(" + microphoneTestPath() + ", pa:mic)"));
  EXPECT_TRUE(s().recording);
  EXPECT_EQ(s().recordTooltip(), "Parar la grabación");
  // Neither playback test can be started while the microphone records.
  EXPECT_FALSE(s().outputEnabled());
  EXPECT_FALSE(s().ringerEnabled());
  // 1,230 ms show as 1.2 s, with one decimal. The levels collected so far all come from the fake's
  // fixed 0.25.
  advance(1230);
  EXPECT_EQ(s().caption(), "Grabando… 1.2 s (hasta 30 s)");
  EXPECT_EQ(s().levels.size(), 24u);
  EXPECT_THAT(s().levels, testing::Each(0.25));

  // The fake engine leaves no file, so the test writes one. It has to be there before the clock
  // reaches the limit, because stopping reads the envelope from it.
  writeLoudWav(microphoneTestPath());
  // The clock now stands at 31,230 ms, past the 30 second limit. Nobody pressed the button again,
  // so the stop comes from the model's own timer.
  advance(30'000);
  EXPECT_FALSE(s().recording);
  EXPECT_TRUE(s().testExists);
  // Reaching the limit stops the engine once, not again on later ticks.
  EXPECT_EQ(engine->commandsOf("stopMicRecording").size(), 1u);
  EXPECT_EQ(s().caption(), "Prueba de 30.0 s: escuchala con ▶ en la salida");
  // The recorded file's envelope replaces the live levels.
  ASSERT_EQ(s().levels.size(), 160u);
  // The largest positive sample, 32,767, may fall a hair short of 1.0 once scaled, hence the
  // tolerance.
  EXPECT_NEAR(s().levels.front(), 1.0, 1e-3);
  EXPECT_TRUE(s().outputEnabled());
  // Ending the recording also ends its timers; one left behind would go on changing the state.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(EditorModelTest, RecordingThatCannotStartLeavesNothingRunning) {
  open();
  engine->failNext("startMicRecording", "No se pudo usar el micrófono");
  // The engine's error ends up as a toast and does not leave the task, so awaiting it is enough.
  awaitTask(model->toggleRecording());
  EXPECT_THAT(toasts->shown, ElementsAre("error: No se pudo usar el micrófono"));
  EXPECT_FALSE(s().recording);
  EXPECT_FALSE(s().showsWaveform());
  // A refused start must leave no level or limit timer behind, since no stop will follow to cancel
  // it.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(EditorModelTest, TestButtonsToggleAndTheRingerTakesOverTheOutput) {
  open(AudioProfile{"ap-1", "A", {}, DeviceChoice{"pa:out", "Parlantes"}, {}});
  EXPECT_EQ(s().outputTooltip(), "Grabá primero una prueba con el micrófono");
  // Started and stopped at once: a finished recording is what enables the output test.
  awaitTask(model->toggleRecording());
  awaitTask(model->toggleRecording());
  ASSERT_TRUE(s().testExists);
  // Without this path the ringer test would find no file and show a toast instead of playing.
  engine->ringtoneFiles["builtin:notes_of_the_optimistic.mkv"] = "/rings/notes.mkv";

  // Holds the playback open until complete() is called, which keeps the model in its playing state
  // for as long as the test needs.
  auto outputPlays = engine->pauseNext("playLocal");
  auto first = model->testOutput();
  settleApp();
  EXPECT_EQ(s().playing, TestPlaying::output);
  EXPECT_EQ(s().outputTooltip(), "Parar");
  // While the first playback is pending, the same button only asks for a stop. Both tasks are
  // awaited after the held playback is let go, as neither might end before.
  auto second = model->testOutput();  // the same button again: stop
  settleApp();
  outputPlays.complete();
  settleApp();
  awaitTask(second);
  awaitTask(first);
  EXPECT_EQ(s().playing, TestPlaying::nothing);
  EXPECT_EQ(s().outputTooltip(), "Escuchar la prueba por esta salida");

  auto outputAgain = engine->pauseNext("playLocal");
  auto output = model->testOutput();
  settleApp();
  auto ringerPlays = engine->pauseNext("playLocal");
  // Starting the ringer stops the output test first. Each playback is held separately, so the test
  // decides which one ends first.
  auto ringer = model->testRinger();
  settleApp();
  outputAgain.complete();  // the stopped output test ends after the ringer started
  settleApp();
  EXPECT_EQ(s().playing, TestPlaying::ringer);  // its end does not clear the ringer's mark
  EXPECT_EQ(s().ringerTooltip(), "Parar");
  ringerPlays.complete();
  awaitTask(ringer);
  awaitTask(output);
  EXPECT_EQ(s().playing, TestPlaying::nothing);
  // Four presses give three playbacks, since the second press only stopped. The ringer plays on
  // "null", the system's device, because the profile names no ringer.
  EXPECT_THAT(engine->commandsOf("playLocal"),
              ElementsAre("playLocal(" + microphoneTestPath() + ", pa:out)",
                          "playLocal(" + microphoneTestPath() + ", pa:out)",
                          "playLocal(/rings/notes.mkv, null)"));
  // One stop for the repeated press and one for the ringer taking over.
  EXPECT_EQ(engine->commandsOf("stopLocalPlayback").size(), 2u);
}

TEST_F(EditorModelTest, RingerFileFallsBackToTheFirstStockFile) {
  open();
  struct Case {
    const char* what;
    // The paths the engine can resolve, by ringtone value. The names in stock below are what it
    // lists, in order, whether or not a path exists for them.
    std::map<std::string, std::string> files;
    std::vector<std::string> stock;
    std::string played;  // "" : the toast
  } cases[] = {
      {"default file present",
       {{"builtin:notes_of_the_optimistic.mkv", "/r/notes.mkv"}},
       {},
       "/r/notes.mkv"},
      {"default missing: first stock file",
       {{"builtin:house_keeping.mkv", "/r/house.mkv"}},
       {"house_keeping.mkv", "its_a_game.mkv"},
       "/r/house.mkv"},
      {"no stock file at all", {}, {}, ""},
  };
  for (const Case& c : cases) {
    // One model serves all the cases, so the commands and toasts of the one before are cleared
    // first.
    engine->clearCommands();
    toasts->shown.clear();
    engine->ringtoneFiles = c.files;
    engine->ringtones = c.stock;
    awaitTask(model->testRinger());
    // With neither the default nor a stock file to play, the model must not send an empty path to
    // the engine.
    if (c.played.empty()) {
      EXPECT_THAT(engine->commandsOf("playLocal"), IsEmpty()) << c.what;
      EXPECT_THAT(toasts->shown, ElementsAre("error: No se encontró el archivo del timbre"))
          << c.what;
    } else {
      EXPECT_THAT(engine->commandsOf("playLocal"), ElementsAre("playLocal(" + c.played + ", null)"))
          << c.what;
    }
  }
  // The global ringtone comes first.
  awaitTask(container.notifier(ringtoneSettingsProvider)
                .assign(CascadeLevel::global, std::nullopt, "/t/propio.wav"));
  // The last case left the stock list empty and this map holds only the custom file, so a playback
  // can come from nothing but the global ringtone.
  engine->ringtoneFiles = {{"/t/propio.wav", "/t/propio.wav"}};
  engine->clearCommands();
  awaitTask(model->testRinger());
  EXPECT_THAT(engine->commandsOf("playLocal"), ElementsAre("playLocal(/t/propio.wav, null)"));
}

TEST_F(EditorModelTest, LeavingAfterATestDeletesItsFile) {
  open();
  // Nothing was recorded, so leaving has no recording to stop.
  model->leave();
  settleApp();
  EXPECT_THAT(engine->commandsOf("stopMicRecording"), IsEmpty());

  writeLoudWav(microphoneTestPath());
  open();
  awaitTask(model->toggleRecording());
  // Holds the stop of the recording, not a playback, so that the model is gone before the engine
  // answers.
  auto playing = engine->pauseNext("stopMicRecording");
  // Destroying the model has to do the same cleaning as leave(). The file can only be deleted
  // after the stop has ended, so that work must outlive the model.
  model.reset();  // the screen goes away while recording
  settleApp();
  playing.complete();
  settleApp();
  EXPECT_EQ(engine->commandsOf("stopMicRecording").size(), 1u);
  EXPECT_FALSE(fs::exists(microphoneTestPath()));
  // The recording's timers must end with the model, or they would fire for a screen that is gone.
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(EditorModelTest, DeleteRemovesTheProfileAndClosesTheScreen) {
  awaitTask(container.notifier(audioSettingsProvider).saveProfile({"ap-1", "Uno", {}, {}, {}}));
  // Opened with a stored profile: there is something to delete.
  open(container.read(audioSettingsProvider).profiles[0]);
  EXPECT_TRUE(s().canDelete());
  awaitTask(model->deleteProfile());
  EXPECT_TRUE(container.read(audioSettingsProvider).profiles.empty());
  // Deleting closes the screen through the same callback as saving, once.
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace tavrin
