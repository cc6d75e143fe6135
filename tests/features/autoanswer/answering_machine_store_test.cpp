// The answering machine's stored state on a real settings store: the lines'
// configurations, the greeting library with its files, and the voice messages
// with theirs, as the history sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/autoanswer/data/voice_messages_notifier.h"
#include "src/features/history/data/history_read_notifier.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

// Checks the notifiers for configurations, greetings and voice messages against a real settings
// database and real files, across simulated restarts. A test changes state through a notifier or
// seeds JSON under its key, then compares three things: the state in memory, the stored text and
// the files on disk. Starting another run disposes the container and builds a new one over the
// same storage, so what is read afterwards must have come from disk. A recurring rule is that an
// audio file is deleted after the store has accepted the change that stops naming it, so a refused
// write costs no recording.
constexpr const char* kSettingsDb = "tavrin_settings.db";

// Reads the settings store directly, past the notifiers, so a test sees what was written and not
// what is in memory. A missing key gives an empty string.
std::string storedSetting(const char* key) {
  auto value = awaitTask(VelkiraStorage::getJson(key));
  return value ? value->dump() : "";
}

class AnsweringMachineStore : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the container is disposed and settled while the
  // storage environment still exists.
  ~AnsweringMachineStore() override { closeRun(); }

  // What an earlier run left under the key; the next run starts after it.
  void seed(const char* key, const std::string& json) {
    awaitTask(VelkiraStorage::setJson(key, VelkiraJson::parse(json)));
    nextRun();
  }
  // The settings table is loaded before any holder exists, as at start-up.
  void nextRun() {
    closeRun();
    env.restart();
    awaitTask(VelkiraStorage::ensureInitialized());
    container = std::make_unique<platform::state::Container>();
  }
  void closeRun() {
    container->dispose();
    StorageTestEnv::settle();
  }

  // From now on the settings table refuses every write of the key, as a full
  // disk or a damaged file would: the store's own write fails.
  void refuseWritesOf(const char* key) {
    StorageTestEnv::settle();
    for (const char* when : {"INSERT", "UPDATE"}) {
      StorageTestEnv::query(env.db(kSettingsDb),
                            std::string("CREATE TRIGGER refuse_") + when + " BEFORE " + when +
                                " ON velkira_settings WHEN NEW.key = '" + key +
                                "' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
  }

  // A file in the audio directory.
  static std::string audioFile(const std::string& name) {
    const fs::path path = fs::path(audioDir()) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "RIFF";
    return path.string();
  }

  // These look the notifier up in the current container on each call, so they stay valid after
  // nextRun has replaced it.
  AutoAnswerNotifier& machines() { return container->notifier(autoAnswerProvider); }
  GreetingsNotifier& greetings() { return container->notifier(greetingsProvider); }
  VoiceMessagesNotifier& messages() { return container->notifier(voiceMessagesProvider); }

  StorageTestEnv env;
  testing_support::DebugCapture debug;  // the refused writes' lines stay out of the output
  std::unique_ptr<platform::state::Container> container =
      std::make_unique<platform::state::Container>();
};

// ---------------------------------------------------------------- configurations

TEST_F(AnsweringMachineStore, ConfigurationsLoadPerLineAndPersist) {
  // Three kinds of odd input: an unknown "after" word falls back to hangUp, a missing field takes
  // its default, and an entry that is not an object is skipped without harming its neighbours.
  seed(kAutoAnswerKey, R"({
    "acc-1": {"enabled": true, "delaySeconds": 5, "after": "shout", "maxRecordSeconds": 30},
    "acc-2": {"enabled": true, "delaySeconds": 20, "after": "record", "greetingId": "gr-2"},
    "acc-3": "not a configuration"})");
  EXPECT_EQ(machines().of("acc-1"),
            (AutoAnswerConfig{true, 5, AfterMessage::hangUp, 30, std::nullopt}));
  EXPECT_EQ(machines().of("acc-2").greetingId, "gr-2");
  EXPECT_EQ(machines().state().count("acc-3"), 0u);
  EXPECT_EQ(machines().of("acc-new"), AutoAnswerConfig{});

  // Saving replaces the whole configuration instead of merging: acc-2 was enabled with gr-2, and
  // after this it holds the defaults with a delay of 0. acc-1 must survive the write, as the lines
  // share one key.
  awaitTask(machines().save("acc-2", AutoAnswerConfig{}.copyWith({.delaySeconds = 0})));
  // The next run reads what this one stored.
  nextRun();
  EXPECT_EQ(machines().of("acc-2"), AutoAnswerConfig{}.copyWith({.delaySeconds = 0}));
  EXPECT_EQ(machines().of("acc-1").delaySeconds, 5);
}

TEST_F(AnsweringMachineStore, OneMistypedFieldDropsTheWholeLoad) {
  // Here acc-2 is an object, but its delay is the text "15" rather than a number. Unlike the plain
  // string entry in the previous test, this loses acc-1 as well.
  seed(kAutoAnswerKey, R"({
    "acc-1": {"enabled": true, "delaySeconds": 5},
    "acc-2": {"enabled": true, "delaySeconds": "15"}})");
  // The first access creates the notifier, and settling lets its load finish; otherwise an empty
  // state could just mean that nothing had been loaded yet.
  machines();
  StorageTestEnv::settle();
  EXPECT_THAT(machines().state(), IsEmpty());
  EXPECT_EQ(machines().of("acc-1"), AutoAnswerConfig{});
}

TEST_F(AnsweringMachineStore, ForgettingAGreetingSendsItsLinesBackToTheGeneralOne) {
  // The values differ from the defaults, so the comparison after forgetting also shows that delay,
  // action and limit were left alone.
  const AutoAnswerConfig own =
      AutoAnswerConfig{true, 10, AfterMessage::record, 90, std::nullopt}.copyWith(
          {.greetingId = "gr-2"});
  for (const char* line : {"acc-1", "acc-2", "acc-3"}) awaitTask(machines().save(line, own));
  awaitTask(machines().save("acc-4", own.copyWith({.greetingId = "gr-other"})));

  int changes = 0;
  auto counting =
      container->listen(autoAnswerProvider, [&](const auto&, const auto&) { ++changes; });
  // Three lines name gr-2, but they must change in one step: listeners hear of it once, not three
  // times.
  awaitTask(machines().forgetGreeting("gr-2"));
  EXPECT_EQ(changes, 1);
  for (const char* line : {"acc-1", "acc-2", "acc-3"}) {
    // In copyWith an absent field means "keep", so clearing the greeting id takes a flag of its
    // own, useGeneral.
    EXPECT_EQ(machines().of(line), own.copyWith({.useGeneral = true})) << line;
  }
  EXPECT_EQ(machines().of("acc-4").greetingId, "gr-other");
  EXPECT_EQ(storedSetting(kAutoAnswerKey).find("gr-2"), std::string::npos)
      << storedSetting(kAutoAnswerKey);

  awaitTask(machines().forgetGreeting("gr-unused"));
  EXPECT_EQ(changes, 1) << "nothing named it: nothing changes";

  awaitTask(machines().remove("acc-4"));
  EXPECT_EQ(storedSetting(kAutoAnswerKey).find("acc-4"), std::string::npos);
}

// ---------------------------------------------------------------- greetings

TEST_F(AnsweringMachineStore, TheFirstGreetingOfALibraryWithoutGeneralBecomesTheGeneralOne) {
  const Greeting first{"gr-1", "Fuera de horario", audioFile("grabaciones/1.wav"), {}};
  const Greeting second{"gr-2", "Feriado", audioFile("grabaciones/2.wav"), {}};
  awaitTask(greetings().save(first));
  awaitTask(greetings().save(second));
  EXPECT_EQ(greetings().state().generalId, "gr-1");

  // Deleting the general one leaves none, though another greeting remains.
  awaitTask(greetings().remove("gr-1"));
  EXPECT_EQ(greetings().state().generalId, std::nullopt);
  EXPECT_FALSE(fs::exists(first.path));
  // The next one saved, even an edited one, takes its place.
  awaitTask(greetings().save(second.copyWith({.name = "Feriados"})));
  EXPECT_EQ(greetings().state().generalId, "gr-2");
  EXPECT_TRUE(fs::exists(second.path)) << "a new name keeps the file";

  awaitTask(greetings().setGeneral("gr-2"));
  nextRun();
  greetings();
  StorageTestEnv::settle();
  // One entry is expected, not two: the renamed greeting replaced the old one in storage as well.
  EXPECT_EQ(greetings().state(),
            (GreetingLibrary{{second.copyWith({.name = "Feriados"})}, "gr-2"}));
}

TEST_F(AnsweringMachineStore, ARecordedAgainGreetingDropsItsOldFileOnceTheNewOneIsStored) {
  const Greeting greeting{"gr-1", "Fuera de horario", audioFile("grabaciones/1.wav"), {}};
  awaitTask(greetings().save(greeting));
  const std::string newer = audioFile("grabaciones/2.wav");
  // Same id, different path: the entry now names 2.wav, so nothing refers to 1.wav any more and it
  // can go.
  awaitTask(greetings().save(greeting.copyWith({.path = newer})));
  EXPECT_FALSE(fs::exists(greeting.path));
  EXPECT_TRUE(fs::exists(newer));
}

TEST_F(AnsweringMachineStore, AFailedWriteNeverLosesTheFileTheStoredLibraryStillPlays) {
  const Greeting greeting{"gr-1", "Fuera de horario", audioFile("grabaciones/1.wav"), {}};
  awaitTask(greetings().save(greeting));
  // Placed after the first save, so the stored library names 1.wav and stays that way for the rest
  // of the test.
  refuseWritesOf(kGreetingsKey);

  const std::string newer = audioFile("grabaciones/2.wav");
  awaitTask(greetings().save(greeting.copyWith({.path = newer})));
  EXPECT_EQ(greetings().state().greetings[0].path, newer) << "this run uses the new take";
  EXPECT_TRUE(fs::exists(greeting.path)) << "the stored library still names the old file";

  // The removal takes effect in memory but cannot be stored, so no file is deleted. On disk the
  // library still lists gr-1 with 1.wav, which is what the next run must find.
  awaitTask(greetings().remove("gr-1"));
  EXPECT_THAT(greetings().state().greetings, IsEmpty());
  EXPECT_TRUE(fs::exists(newer));

  // The next run finds the stored greeting with its file.
  nextRun();
  greetings();
  StorageTestEnv::settle();
  ASSERT_EQ(greetings().state().greetings.size(), 1u);
  EXPECT_TRUE(fs::exists(greetings().state().greetings[0].path));
}

TEST_F(AnsweringMachineStore, AStoredGreetingWithoutItsFileDropsTheWholeLibrary) {
  // The file in question is the path field, not a file on disk: /x/1.wav is never created here,
  // and the greeting loads all the same.
  seed(kGreetingsKey,
       R"({"greetings":[{"id":"gr-1","name":"Vieja","path":"/x/1.wav","durationMs":1000}],
           "generalId":"gr-1"})");
  EXPECT_EQ(greetings().state().general()->name, "Vieja");

  // gr-2 has no path, and gr-1 is dropped along with it.
  seed(kGreetingsKey, R"({"greetings":[{"id":"gr-1","name":"Vieja","path":"/x/1.wav"},
                                       {"id":"gr-2","name":"Sin archivo"}]})");
  EXPECT_THAT(greetings().state().greetings, IsEmpty());
}

TEST_F(AnsweringMachineStore, ALinesGreetingFollowsTheLibraryAndItsConfiguration) {
  awaitTask(greetings().save(Greeting{"gr-1", "General", audioFile("grabaciones/1.wav"), {}}));
  awaitTask(greetings().save(Greeting{"gr-2", "Propia", audioFile("grabaciones/2.wav"), {}}));
  // acc-1 has no configuration yet, so it gets the general greeting. The following steps give it
  // its own, take that away again, and finally empty the library, which leaves it with none.
  EXPECT_EQ(container->read(lineGreetingProvider("acc-1"))->id, "gr-1");
  awaitTask(machines().save("acc-1", AutoAnswerConfig{}.copyWith({.greetingId = "gr-2"})));
  EXPECT_EQ(container->read(lineGreetingProvider("acc-1"))->id, "gr-2");
  awaitTask(greetings().remove("gr-2"));
  EXPECT_EQ(container->read(lineGreetingProvider("acc-1"))->id, "gr-1");
  awaitTask(greetings().remove("gr-1"));
  EXPECT_EQ(container->read(lineGreetingProvider("acc-1")), std::nullopt);
}

// ---------------------------------------------------------------- voice messages

VoiceMessage messageOf(const std::string& id, std::int64_t receivedSeconds, std::string path = "") {
  return VoiceMessage{id,
                      "acc-1",
                      "1001",
                      std::nullopt,
                      VelkiraDateTime::fromMillisecondsSinceEpoch(receivedSeconds * 1000),
                      std::chrono::seconds(5),
                      path.empty() ? voiceMessagePathFor(id) : path,
                      false};
}

std::vector<std::string> idsOf(const std::vector<VoiceMessage>& list) {
  std::vector<std::string> ids;
  for (const VoiceMessage& m : list) ids.push_back(m.id);
  return ids;
}

TEST_F(AnsweringMachineStore, StoredMessagesLoadNewestFirstAndANewIdGoesFirst) {
  VelkiraJson list = VelkiraJson::array();
  // The ids do not match the times: c-mid at 300 is the newest, ahead of c-new at 250 and c-old at
  // 100, so the expected order can come only from sorting by time. The string added after them is
  // skipped.
  for (const VoiceMessage& m :
       {messageOf("c-old", 100), messageOf("c-mid", 300), messageOf("c-new", 250)}) {
    list.push_back(m.toJson());
  }
  list.push_back("not a message");
  seed(kVoiceMessagesKey, VelkiraJson{{"messages", list}}.dump());
  EXPECT_THAT(idsOf(messages().state()), ElementsAre("c-mid", "c-new", "c-old"));

  // Adding an id again replaces it and puts it first, whatever its time.
  awaitTask(messages().add(messageOf("c-mid", 50)));
  EXPECT_THAT(idsOf(messages().state()), ElementsAre("c-mid", "c-new", "c-old"));
  EXPECT_EQ(messages().state()[0].receivedAt.millisecondsSinceEpoch(), 50'000);
  awaitTask(messages().add(messageOf("c-old", 60)));
  EXPECT_THAT(idsOf(messages().state()), ElementsAre("c-old", "c-mid", "c-new"));

  seed(kVoiceMessagesKey, R"({"messages":[{"id":"c-1","accountId":"acc-1","remoteUser":"u",
                                           "receivedAt":"2026-01-01T10:00:00.000"}]})");
  EXPECT_THAT(messages().state(), IsEmpty()) << "a message without its file drops the load";
}

TEST_F(AnsweringMachineStore, HeardMarksStoreOnlyWhatChanges) {
  awaitTask(messages().add(messageOf("c-1", 100)));
  awaitTask(messages().add(messageOf("c-2", 200)));
  awaitTask(messages().markHeard("c-1"));
  // The message added last comes first, so index 0 is c-2 and index 1 is c-1.
  EXPECT_FALSE(messages().state()[0].heard);
  EXPECT_TRUE(messages().state()[1].heard);
  awaitTask(messages().markAllHeard());
  EXPECT_TRUE(messages().state()[0].heard);

  // With every message heard, marking all stores nothing: a value another
  // writer left under the key stays.
  awaitTask(VelkiraStorage::setJson(kVoiceMessagesKey, VelkiraJson{{"sentinel", true}}));
  awaitTask(messages().markAllHeard());
  EXPECT_EQ(storedSetting(kVoiceMessagesKey), R"({"sentinel":true})");
  // A heard mark for no message stores the list as it is.
  awaitTask(messages().markHeard("c-none"));
  EXPECT_NE(storedSetting(kVoiceMessagesKey).find("c-2"), std::string::npos);
}

TEST_F(AnsweringMachineStore, DeletingMessagesDeletesTheirFilesOnceStored) {
  const VoiceMessage a = messageOf("c-1", 100, audioFile("mensajes/c-1.wav"));
  const VoiceMessage b = messageOf("c-2", 200, audioFile("mensajes/c-2.wav"));
  const VoiceMessage c = messageOf("c-3", 300, audioFile("mensajes/c-3.wav"));
  for (const VoiceMessage& m : {a, b, c}) awaitTask(messages().add(m));

  // An unknown id removes nothing, so the three messages stay.
  awaitTask(messages().remove("c-none"));
  EXPECT_EQ(messages().state().size(), 3u);
  awaitTask(messages().remove("c-1"));
  EXPECT_FALSE(fs::exists(a.path));
  EXPECT_TRUE(fs::exists(b.path));

  awaitTask(messages().clear());
  // Clearing stores an empty list under the key rather than removing the key.
  EXPECT_EQ(storedSetting(kVoiceMessagesKey), R"({"messages":[]})");
  EXPECT_FALSE(fs::exists(b.path));
  EXPECT_FALSE(fs::exists(c.path));
}

TEST_F(AnsweringMachineStore, AFailedWriteKeepsTheRecordingsTheStoredListStillNames) {
  const VoiceMessage a = messageOf("c-1", 100, audioFile("mensajes/c-1.wav"));
  const VoiceMessage b = messageOf("c-2", 200, audioFile("mensajes/c-2.wav"));
  awaitTask(messages().add(a));
  awaitTask(messages().add(b));
  refuseWritesOf(kVoiceMessagesKey);
  // Both changes empty the list in memory while the stored one still names c-1 and c-2, so neither
  // recording may be deleted.
  awaitTask(messages().remove("c-1"));
  awaitTask(messages().clear());
  EXPECT_THAT(messages().state(), IsEmpty());
  EXPECT_TRUE(fs::exists(a.path));
  EXPECT_TRUE(fs::exists(b.path));
}

TEST_F(AnsweringMachineStore, TheHistorySeesTheMessagesAndMarksThemHeard) {
  awaitTask(messages().add(messageOf("c-1", 100)));
  awaitTask(messages().add(messageOf("c-2", 200)));
  // Reads the provider afresh on each call, so the same lambda shows the list before and after a
  // mark.
  auto statuses = [&] {
    std::vector<std::string> out;
    for (const VoiceMessageStatus& s : container->read(historyVoiceMessagesProvider)) {
      out.push_back(s.id + (s.heard ? " heard" : " new"));
    }
    return out;
  };
  EXPECT_THAT(statuses(), ElementsAre("c-2 new", "c-1 new"));
  // The mark is made through the history's notifier, not the messages' own, and must show up in
  // the list derived from the messages. Settling after the awaited task lets follow-up work finish
  // before the list is read.
  awaitTask(container->notifier(historyReadProvider).markRead("c-1"));
  StorageTestEnv::settle();
  EXPECT_THAT(statuses(), ElementsAre("c-2 new", "c-1 heard"));
  awaitTask(container->notifier(historyReadProvider).markAllRead());
  StorageTestEnv::settle();
  EXPECT_THAT(statuses(), ElementsAre("c-2 heard", "c-1 heard"));
}

}  // namespace
}  // namespace tavrin
