/*
 * Checks how the per-line mute defaults are turned into JSON, kept in memory and stored under one
 * key. A notifier starts loading when it is created and takes changes at once, while the write
 * follows; the tests therefore await a write, or settle, before they read the key back.
 * StorageTestEnv must exist first, and its restart() stands for the next run of the application,
 * where a new notifier reads what the last one left.
 */
#include "src/features/lines/data/call_mute_defaults_notifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/lines/domain/call_mute_defaults.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

namespace {

// One static value backs every call, so the next call overwrites what an earlier reference shows.
// A missing key reads as JSON null.
const VelkiraJson& storedJson() {
  static VelkiraJson value;
  value = awaitTask(VelkiraStorage::getJson(kCallMuteDefaultsKey)).value_or(VelkiraJson());
  return value;
}

// Seeds the stored key as an earlier run left it, then starts the next run.
void seed(StorageTestEnv& env, const VelkiraJson& value) {
  awaitTask(VelkiraStorage::setJson(kCallMuteDefaultsKey, value));
  env.restart();
}

}  // namespace

TEST(CallMuteDefaults, JsonFormAndReading) {
  const CallMuteDefaults d{.micOutgoing = true, .speakerIncoming = true};
  // The text is compared whole, so the keys must keep this order, which is not alphabetical, and
  // false flags must be written too.
  EXPECT_EQ(
      d.toJson().dump(),
      R"({"micOutgoing":true,"speakerOutgoing":false,"micIncoming":false,"speakerIncoming":true})");
  EXPECT_EQ(CallMuteDefaults::fromJson(d.toJson()), d);
  EXPECT_EQ(CallMuteDefaults::fromJson(VelkiraJson::parse(R"({"micIncoming":null})")),
            CallMuteDefaults{});
  EXPECT_EQ(CallMuteDefaults::fromJson(VelkiraJson::parse(R"({"speakerOutgoing":true,"x":1})")),
            CallMuteDefaults{.speakerOutgoing = true});
  // Null counts as not set, but a value of another type is refused, even 1 for true.
  EXPECT_THROW(CallMuteDefaults::fromJson(VelkiraJson::parse(R"({"micIncoming":"true"})")),
               nlohmann::json::type_error);
  EXPECT_THROW(CallMuteDefaults::fromJson(VelkiraJson::parse(R"({"micIncoming":1})")),
               nlohmann::json::type_error);
  EXPECT_EQ(d.copyWith({.micOutgoing = false}), CallMuteDefaults{.speakerIncoming = true});
}

TEST(CallMuteDefaultsNotifier, StoresOnlyLinesWithAFlagSet) {
  StorageTestEnv env;
  auto notifier = CallMuteDefaultsNotifier::create();
  StorageTestEnv::settle();

  auto write = notifier->set("acc-2", {.micIncoming = true});
  EXPECT_TRUE(notifier->of("acc-2").micIncoming);  // changed before the write finished
  awaitTask(write);
  awaitTask(notifier->set("acc-1", {.speakerOutgoing = true}));
  EXPECT_EQ(storedJson().dump(),
            R"({"acc-2":{"micOutgoing":false,"speakerOutgoing":false,"micIncoming":true,)"
            R"("speakerIncoming":false},"acc-1":{"micOutgoing":false,"speakerOutgoing":true,)"
            R"("micIncoming":false,"speakerIncoming":false}})");

  // All flags false is the default, so the entry is removed from memory and storage rather than
  // kept as four false values.
  awaitTask(notifier->set("acc-2", CallMuteDefaults{}));
  EXPECT_EQ(notifier->state().size(), 1u);
  EXPECT_EQ(notifier->of("acc-2"), CallMuteDefaults{});
  EXPECT_FALSE(storedJson().contains("acc-2"));
  EXPECT_TRUE(storedJson().contains("acc-1"));

  // The next run reads it back.
  env.restart();
  auto next = CallMuteDefaultsNotifier::create();
  ASSERT_TRUE(testing_support::runUntil([&] { return !next->state().empty(); }));
  EXPECT_EQ(next->of("acc-1"), CallMuteDefaults{.speakerOutgoing = true});
}

TEST(CallMuteDefaultsNotifier, LoadSkipsEntriesThatAreNotObjects) {
  StorageTestEnv env;
  seed(env, VelkiraJson::parse(R"({"a":{"micIncoming":true},"b":[true],"c":true})"));
  auto notifier = CallMuteDefaultsNotifier::create();
  ASSERT_TRUE(testing_support::runUntil([&] { return !notifier->state().empty(); }));
  EXPECT_EQ(notifier->state().size(), 1u);
  EXPECT_TRUE(notifier->of("a").micIncoming);
}

TEST(CallMuteDefaultsNotifier, AFlagThatIsNotABooleanAbandonsTheWholeLoad) {
  StorageTestEnv env;
  seed(env, VelkiraJson::parse(R"({"a":{"micIncoming":true},"b":{"micOutgoing":"yes"}})"));
  auto notifier = CallMuteDefaultsNotifier::create();
  // Nothing will appear that could be waited for, so the loop is settled instead; the valid entry
  // "a" is lost along with "b".
  StorageTestEnv::settle();
  EXPECT_TRUE(notifier->state().empty());
  EXPECT_EQ(notifier->of("a"), CallMuteDefaults{});

  // The next change rewrites the key whole.
  awaitTask(notifier->set("c", {.micOutgoing = true}));
  EXPECT_FALSE(storedJson().contains("b"));
  EXPECT_TRUE(storedJson().contains("c"));
}

TEST(CallMuteDefaultsNotifier, AChangeBeforeTheLoadFinishedIsNotLoadedOver) {
  StorageTestEnv env;
  seed(env, VelkiraJson::parse(R"({"a":{"micIncoming":true},"b":{"speakerIncoming":true}})"));
  auto notifier = CallMuteDefaultsNotifier::create();
  // If storage were ready already, the load could be over and the test would prove nothing about
  // the race.
  ASSERT_FALSE(VelkiraStorage::isInitialized()) << "the load must still be running";
  // Cleared "a" while the stored value was still loading: empty again, and still the operator's.
  auto write = notifier->set("a", CallMuteDefaults{});
  StorageTestEnv::settle();
  awaitTask(write);
  EXPECT_TRUE(notifier->state().empty());
  EXPECT_EQ(notifier->of("b"), CallMuteDefaults{});
  // The stored "b" goes too: the change wins over the whole stored value, not just over its own
  // line.
  EXPECT_EQ(storedJson(), VelkiraJson::object());
}

TEST(CallMuteDefaultsNotifier, AHolderDisposedBeforeItsLoadTakesNothing) {
  StorageTestEnv env;
  seed(env, VelkiraJson::parse(R"({"a":{"micIncoming":true}})"));
  auto notifier = CallMuteDefaultsNotifier::create();
  // Disposed while its load is pending; settling then gives the load time to finish, and its
  // result must be dropped.
  notifier->dispose();
  StorageTestEnv::settle();
  EXPECT_TRUE(notifier->state().empty());
}

TEST(CallMuteDefaultsNotifier, WithoutStoredValueEveryLineHasAllFlagsFalse) {
  StorageTestEnv env;
  platform::state::Container container;
  const auto& notifier = container.notifier(callMuteDefaultsProvider);
  StorageTestEnv::settle();
  EXPECT_EQ(notifier.of("acc-1"), CallMuteDefaults{});
  EXPECT_TRUE(notifier.state().empty());
}
