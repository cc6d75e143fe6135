// The stored audio settings, ringtones, key tone and call audio settings:
// what each change writes, and what the next run reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/call_audio_settings_notifier.h"
#include "src/features/audio/data/key_tone_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {
namespace {

using testing_support::awaitTask;
using testing_support::StorageTestEnv;

// Reads the value back from storage rather than from a notifier, so the tests see what was really
// written. The result is compared as text, so key order matters; a key with no value reads as
// "(none)".
std::string stored(const char* key) {
  auto value = awaitTask(VelkiraStorage::getJson(key));
  return value ? value->dump() : "(none)";
}

// Puts raw JSON in storage and restarts the environment, so a notifier created afterwards reads it
// as a new run would. Call it before create().
void seed(StorageTestEnv& env, const char* key, const char* json) {
  awaitTask(VelkiraStorage::setJson(key, VelkiraJson::parse(json)));
  env.restart();
}

// Only the input device is filled in: profile("ap-1", "Uno") gets the device "mic-ap-1" named "Mic
// Uno". The two empty choices leave no key in the stored JSON.
AudioProfile profile(const std::string& id, const std::string& name) {
  return AudioProfile{id, name, DeviceChoice{"mic-" + id, "Mic " + name}, {}, {}};
}

class AudioSettingsNotifierTest : public ::testing::Test {
 protected:
  // Stands for the next run: the environment restarts, a second notifier is created, and settling
  // lets its read land before the state is looked at.
  std::shared_ptr<AudioSettingsNotifier> next() {
    env.restart();
    auto n = AudioSettingsNotifier::create();
    StorageTestEnv::settle();
    return n;
  }

  // Must stay declared before audio, because members are initialised in order and creating the
  // notifier needs the storage environment to be up.
  StorageTestEnv env;
  std::shared_ptr<AudioSettingsNotifier> audio = [] {
    auto n = AudioSettingsNotifier::create();
    StorageTestEnv::settle();
    return n;
  }();
};

TEST_F(AudioSettingsNotifierTest, AutomaticIsNoValueGloballyButAChoiceForALine) {
  awaitTask(audio->saveProfile(profile("ap-1", "Auriculares")));
  awaitTask(audio->assign(CascadeLevel::global, std::nullopt, "ap-1"));
  // Choosing "auto" globally removes the earlier "ap-1", so the JSON expected below has no
  // "global" key, while the same choice for a line is written out.
  awaitTask(audio->assign(CascadeLevel::global, std::nullopt, "auto"));
  awaitTask(audio->assign(CascadeLevel::central, "pbx-1", "ap-1"));
  awaitTask(audio->assign(CascadeLevel::line, "acc-1", "auto"));
  EXPECT_EQ(stored(kAudioSettingsKey),
            R"({"profiles":[{"id":"ap-1","name":"Auriculares","input":{"id":"mic-ap-1",)"
            R"("name":"Mic Auriculares"}}],"assignment":{"byCentral":{"pbx-1":"ap-1"},)"
            R"("byLine":{"acc-1":"auto"}}})");

  auto after = next();
  // The line's own "auto" has to win over the "ap-1" of its central, pbx-1; were it treated as no
  // choice, the lookup would give "Auriculares".
  const Resolved<AudioProfile> line = after->state().forLine("acc-1", "pbx-1");
  EXPECT_EQ(line.value.name, "Automático");
  EXPECT_EQ(line.level, CascadeLevel::line);  // its own choice, not inherited
  EXPECT_EQ(after->state().assignment.own(CascadeLevel::line, "acc-1"), "auto");
}

TEST_F(AudioSettingsNotifierTest, DeletingAProfileDropsEveryAssignmentOfIt) {
  awaitTask(audio->saveProfile(profile("ap-1", "Uno")));
  awaitTask(audio->saveProfile(profile("ap-2", "Dos")));
  awaitTask(audio->assign(CascadeLevel::global, std::nullopt, "ap-1"));
  awaitTask(audio->assign(CascadeLevel::central, "pbx-1", "ap-1"));
  awaitTask(audio->assign(CascadeLevel::line, "acc-1", "ap-1"));
  awaitTask(audio->assign(CascadeLevel::line, "acc-2", "ap-1"));
  // The one assignment to the other profile, which shows that deleting ap-1 removes by profile and
  // does not clear the whole level.
  awaitTask(audio->assign(CascadeLevel::line, "acc-3", "ap-2"));
  awaitTask(audio->deleteProfile("ap-1"));

  auto after = next();
  const AudioSettings& s = after->state();
  ASSERT_EQ(s.profiles.size(), 1u);
  EXPECT_EQ(s.profiles[0].id, "ap-2");
  EXPECT_EQ(s.assignment.global(), std::nullopt);
  EXPECT_TRUE(s.assignment.byCentral().empty());
  EXPECT_EQ(s.assignment.byLine().size(), 1u);
  // With its line, central and global assignments all gone, acc-1 falls through every level to the
  // built-in "auto".
  EXPECT_EQ(s.forLine("acc-1", "pbx-1").value.id, "auto");
}

TEST_F(AudioSettingsNotifierTest, SavingReplacesInPlaceAndNeverStoresTheBuiltIn) {
  awaitTask(audio->saveProfile(profile("ap-1", "Uno")));
  awaitTask(audio->saveProfile(profile("ap-2", "Dos")));
  awaitTask(audio->saveProfile(profile("ap-1", "Uno editado")));
  const std::string before = stored(kAudioSettingsKey);
  // Saving under the id "auto" must leave the stored text exactly as it was, which is why it is
  // compared with a copy taken just before.
  awaitTask(audio->saveProfile(AudioProfile{"auto", "Otro", DeviceChoice{"x", "x"}, {}, {}}));
  EXPECT_EQ(stored(kAudioSettingsKey), before);

  auto after = next();
  ASSERT_EQ(after->state().profiles.size(), 2u);
  // The edited ap-1 keeps index 0; a save that removed and appended would put it after "Dos".
  EXPECT_EQ(after->state().profiles[0].name, "Uno editado");
  EXPECT_EQ(after->state().profiles[1].name, "Dos");
}

TEST_F(AudioSettingsNotifierTest, UnreadableOrStaleStoredValues) {
  seed(env, kAudioSettingsKey,
       R"({"profiles":[{"id":"ap-1","name":"A"}],"assignment":{"byLine":{"acc-1":"ap-9"}}})");
  auto stale = AudioSettingsNotifier::create();
  StorageTestEnv::settle();
  ASSERT_EQ(stale->state().profiles.size(), 1u);
  EXPECT_TRUE(stale->state().assignment.byLine().empty());  // names no profile: gone

  // Here the name is a number, so the entry gives no profile, yet all() still has one element to
  // offer.
  seed(env, kAudioSettingsKey, R"({"profiles":[{"id":"ap-1","name":1}]})");
  auto unreadable = AudioSettingsNotifier::create();
  StorageTestEnv::settle();
  EXPECT_TRUE(unreadable->state().profiles.empty());
  EXPECT_EQ(unreadable->state().all().size(), 1u);
}

TEST_F(AudioSettingsNotifierTest, ProfileSavedBeforeTheReadLandsSurvivesIt) {
  seed(env, kAudioSettingsKey, R"({"profiles":[{"id":"ap-old","name":"Viejo"}]})");
  auto early = AudioSettingsNotifier::create();
  // The save starts before the loop has settled, so the notifier's first read is still under way.
  // When that read lands it must not put ap-old back over the newer state, and the two lists are
  // not merged: only ap-new remains.
  auto save = early->saveProfile(profile("ap-new", "Nuevo"));
  StorageTestEnv::settle();
  awaitTask(save);
  ASSERT_EQ(early->state().profiles.size(), 1u);
  EXPECT_EQ(early->state().profiles[0].id, "ap-new");
}

TEST(RingtoneSettingsNotifier, ChoicesPerLevelAndTheNextRun) {
  StorageTestEnv env;
  auto ringtones = RingtoneSettingsNotifier::create();
  StorageTestEnv::settle();
  awaitTask(ringtones->assign(CascadeLevel::global, std::nullopt, "builtin:its_a_game.mkv"));
  awaitTask(ringtones->assign(CascadeLevel::line, "acc-1", "/t/1-a.wav"));
  // An empty choice erases the level's value, so "global" is missing from the JSON, whereas the
  // two maps are written even when they are empty.
  awaitTask(ringtones->assign(CascadeLevel::global, std::nullopt, std::nullopt));  // inherit
  EXPECT_EQ(stored(kRingtonesKey), R"({"byCentral":{},"byLine":{"acc-1":"/t/1-a.wav"}})");
  awaitTask(ringtones->forget(CascadeLevel::line, "acc-1"));
  EXPECT_EQ(stored(kRingtonesKey), R"({"byCentral":{},"byLine":{}})");

  // Each bad entry is dropped by itself: the empty string and the number 5 go, and the valid
  // global ringtone beside them is kept.
  seed(env, kRingtonesKey, R"({"global":"builtin:g.mkv","byLine":{"acc-1":"","acc-2":5}})");
  auto next = RingtoneSettingsNotifier::create();
  StorageTestEnv::settle();
  EXPECT_EQ(next->state().global(), "builtin:g.mkv");
  EXPECT_TRUE(next->state().byLine().empty());
}

TEST(KeyToneNotifier, OnAtFirstAndRemembered) {
  StorageTestEnv env;
  auto tone = KeyToneNotifier::create();
  StorageTestEnv::settle();
  EXPECT_TRUE(tone->state());
  awaitTask(tone->set(false));
  EXPECT_EQ(stored(kKeyToneKey), R"({"enabled":false})");
  env.restart();
  auto next = KeyToneNotifier::create();
  StorageTestEnv::settle();
  EXPECT_FALSE(next->state());

  // A string is not a bool, so the value is ignored and the tone falls back to on, rather than
  // "no" being taken as off.
  seed(env, kKeyToneKey, R"({"enabled":"no"})");
  auto odd = KeyToneNotifier::create();
  StorageTestEnv::settle();
  EXPECT_TRUE(odd->state());
}

TEST(CallAudioSettingsNotifier, LoadTakesOnlyTheOfferedSizesAndRealBools) {
  // The two fields are judged separately: in the third case 80 is replaced by the default 120
  // while the echo value false is kept. Text and fractional numbers are not converted, and a
  // missing field takes its default, 120 or true.
  struct Case {
    const char* stored;
    int jitter;
    bool echo;
  } cases[] = {
      {R"({"jitterBufferMs":200,"echoCancellation":false})", 200, false},
      {R"({"jitterBufferMs":60})", 60, true},
      {R"({"jitterBufferMs":80,"echoCancellation":false})", 120, false},
      {R"({"jitterBufferMs":"120","echoCancellation":"false"})", 120, true},
      {R"({"jitterBufferMs":100.5})", 120, true},
      {R"({"jitterBufferMs":150.0})", 120, true},
      {R"({"other":1})", 120, true},
  };
  StorageTestEnv env;
  for (const Case& c : cases) {
    // Overwrites the previous case's value and restarts, so one environment serves all the cases.
    seed(env, kCallAudioKey, c.stored);
    auto n = CallAudioSettingsNotifier::create();
    StorageTestEnv::settle();
    EXPECT_EQ(n->state(), CallAudioSettings(c.jitter, c.echo)) << c.stored;
  }
}

TEST(CallAudioSettingsNotifier, AnyJitterIsKeptForTheRunButNotReadBack) {
  StorageTestEnv env;
  auto n = CallAudioSettingsNotifier::create();
  StorageTestEnv::settle();
  // Nothing has been stored yet, so these are the defaults.
  EXPECT_EQ(n->state(), CallAudioSettings(120, true));
  // The setter does not check against the sizes accepted on load: 80 goes into the state and into
  // storage as given. After the restart the load rejects it and gives 120, while the echo choice
  // saved beside it survives.
  awaitTask(n->setJitterBuffer(80));
  awaitTask(n->setEchoCancellation(false));
  EXPECT_EQ(n->state(), CallAudioSettings(80, false));
  EXPECT_EQ(stored(kCallAudioKey), R"({"jitterBufferMs":80,"echoCancellation":false})");
  env.restart();
  auto next = CallAudioSettingsNotifier::create();
  StorageTestEnv::settle();
  EXPECT_EQ(next->state(), CallAudioSettings(120, false));
}

}  // namespace
}  // namespace tavrin
