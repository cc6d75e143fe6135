/*
 * Saves, lists, removes and clears TestNote records through VelkiraData and checks where they land
 * and which events come out. A note works out its own policy from the running configuration, so a
 * test that wants another engine starts the framework with it before saving. Reads, removals and
 * clears take an explicit policy instead, which has to name the driver and table the save went to.
 * Results arrive as tasks, so each step is awaited before the next one relies on it. Where the
 * engine matters, the checks go past VelkiraData to the database file or the stored keys.
 */
#include "velkira/src/data/velkira_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_loop.h"
#include "tests/velkira/data/test_note.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/data/drivers/in_memory_storage_driver.h"
#include "velkira/src/data/drivers/key_value_storage_driver.h"
#include "velkira/src/data/velkira_argument_error.h"

using testing_support::awaitTask;
using testing_support::idsOf;
using testing_support::StorageTestEnv;
using testing_support::TestNote;

namespace {

StoragePolicy policyOf(StorageDriverType driver, const std::string& table = "notes") {
  return StoragePolicy(StorageStrategy::localOnly, driver, RemoteSyncType::none, table);
}

// The application's storage section with the local-only strategy sent to another
// engine.
std::shared_ptr<const VelkiraConfig> localOnlyOn(const char* engine) {
  // Just localEngine is given, so "keyValue" here makes a note saved with localOnly go to the
  // key-value driver.
  return StorageTestEnv::withStorage(VelkiraStorageConfig::fromJson(
      VelkiraJson{{"strategies", {{"localOnly", {{"localEngine", engine}}}}}}));
}

// Subscribes before running the action and drains the microtask queue after it, so events
// delivered in a later microtask still reach the returned list, in order of arrival.
std::vector<PersistenceEvent> eventsOf(const std::function<void()>& action) {
  std::vector<PersistenceEvent> seen;
  auto sub = VelkiraData::events().listen([&](const PersistenceEvent& e) { seen.push_back(e); });
  action();
  platform::drainMicrotasks();
  return seen;
}

}  // namespace

TEST(VelkiraData, APolicyWhoseDriverKindHasNoDriverIsServedInMemory) {
  StorageTestEnv env;
  for (auto kind : {StorageDriverType::rest, StorageDriverType::isar, StorageDriverType::hive,
                    StorageDriverType::postgres}) {
    // Equality with the registered in-memory driver shows the fallback is that shared instance and
    // not a fresh store, so a record saved under one such kind can be listed later.
    EXPECT_EQ(VelkiraData::driverFor(policyOf(kind)),
              VelkiraData::getDriver(StorageDriverType::inMemory));
    EXPECT_EQ(VelkiraData::getDriver(kind), nullptr);
  }
  env.startFramework(localOnlyOn("rest"));
  awaitTask(VelkiraData::save(TestNote("r1", "kept in memory")));
  auto listed = awaitTask(
      VelkiraData::getAll<TestNote>(TestNote::fromJson, policyOf(StorageDriverType::rest)));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].text(), "kept in memory");
  StorageTestEnv::settle();
  // A file here would mean the note had gone to the SQLite database as well.
  EXPECT_FALSE(std::filesystem::exists(env.db("tavrin_app.db")));
}

TEST(VelkiraData, SavePublishesSavedLocalAndSyncPendingOnlyWithARemoteEngine) {
  StorageTestEnv env;
  // localFirst names a remote engine in the built-in strategies; localOnly none.
  auto withRemote = eventsOf([] {
    awaitTask(
        VelkiraData::save(TestNote("s1", "", std::nullopt, "notes", StorageStrategy::localFirst)));
  });
  // The local save comes first, then the pending sync. Asserting the count keeps the indexing
  // below in range.
  ASSERT_EQ(withRemote.size(), 2u);
  EXPECT_EQ(withRemote[0].toString(),
            "PersistenceEvent<TestNote>(id: s1, stage: PersistenceStage.savedLocal, location: "
            "PersistenceLocation.local)");
  EXPECT_EQ(withRemote[1].stage, PersistenceStage::syncPending);

  auto localOnly = eventsOf([] { awaitTask(VelkiraData::save(TestNote("s2"))); });
  ASSERT_EQ(localOnly.size(), 1u);
  EXPECT_EQ(localOnly[0].stage, PersistenceStage::savedLocal);

  auto inMemory = eventsOf([] {
    awaitTask(
        VelkiraData::save(TestNote("s3", "", std::nullopt, "notes", StorageStrategy::inMemory)));
  });
  ASSERT_EQ(inMemory.size(), 1u);
  EXPECT_EQ(inMemory[0].location, PersistenceLocation::memory);
}

TEST(VelkiraData, AFailedSavePublishesNothing) {
  StorageTestEnv env;
  std::filesystem::create_directories(env.db("tavrin_app.db"));  // cannot be opened
  auto events = eventsOf([] {
    auto t = VelkiraData::save(TestNote("x"));
    // The task is expected to fail, so the loop runs until it is done and its state is read
    // instead of a value.
    testing_support::runUntil([&] { return t.isDone(); });
    EXPECT_TRUE(t.isFailed());
    (void)t.error();
  });
  EXPECT_TRUE(events.empty());
}

TEST(VelkiraData, KeyValueDriverKeepsAnIndexInTheOrderOfFirstSaves) {
  StorageTestEnv env;
  const auto policy = policyOf(StorageDriverType::keyValue);
  env.startFramework(localOnlyOn("keyValue"));
  awaitTask(VelkiraData::save(TestNote("a", "1")));
  awaitTask(VelkiraData::save(TestNote("b", "2")));
  awaitTask(VelkiraData::save(TestNote("a", "3")));
  auto listed = awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, policy));
  // Saving a, b, a leaves the index at [a, b]: the second save of a replaces text 1 with 3 but
  // adds no second entry.
  EXPECT_EQ(idsOf(listed), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(listed[0].text(), "3");
  EXPECT_EQ(awaitTask(VelkiraStorage::get<VelkiraJson>("notes_index")), (VelkiraJson{"a", "b"}));

  awaitTask(VelkiraData::remove("a", policy));
  EXPECT_EQ(idsOf(awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, policy))),
            std::vector<std::string>{"b"});
  // The record under notes_a has to go along with its index entry, or it would stay in storage
  // unlisted.
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson("notes_a")), std::nullopt);

  awaitTask(VelkiraData::clear(policy));
  EXPECT_EQ(awaitTask(VelkiraStorage::get<VelkiraJson>("notes_index")), std::nullopt);
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson("notes_b")), std::nullopt);

  // The settings table holds the same after a restart.
  awaitTask(VelkiraData::save(TestNote("c", "4")));
  env.restart();
  EXPECT_EQ(idsOf(awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, policy))),
            std::vector<std::string>{"c"});
}

TEST(VelkiraData, InMemoryDriverKeepsTheFirstPlaceOfAnId) {
  InMemoryStorageDriver driver;
  const auto policy = policyOf(StorageDriverType::inMemory);
  awaitTask(driver.save(TestNote("a", "1")));
  awaitTask(driver.save(TestNote("b", "2")));
  awaitTask(driver.save(TestNote("a", "3")));
  auto listed = awaitTask(driver.getAll<TestNote>(TestNote::fromJson, policy));
  EXPECT_EQ(idsOf(listed), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(listed[0].text(), "3");
  awaitTask(driver.remove("a", policy));
  // Clearing the table "other" must leave "notes" alone, so b is still listed until its own table
  // is cleared.
  awaitTask(driver.clear(policyOf(StorageDriverType::inMemory, "other")));
  EXPECT_EQ(idsOf(awaitTask(driver.getAll<TestNote>(TestNote::fromJson, policy))),
            std::vector<std::string>{"b"});
  awaitTask(driver.clear(policy));
  EXPECT_TRUE(awaitTask(driver.getAll<TestNote>(TestNote::fromJson, policy)).empty());
}

TEST(VelkiraData, ATableNeverWrittenListsEmptyWithEveryDriver) {
  StorageTestEnv env;
  for (auto kind :
       {StorageDriverType::inMemory, StorageDriverType::keyValue, StorageDriverType::sqlite}) {
    auto listed =
        awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, policyOf(kind, "fresh")));
    EXPECT_TRUE(listed.empty()) << nameOf(kind);
  }
}

TEST(VelkiraData, MetadataDatabaseNameMustBeAPlainName) {
  StorageTestEnv env;
  auto note = [](const char* name) {
    return TestNote("m", "", std::nullopt, "notes", StorageStrategy::localOnly,
                    VelkiraJson{{"databaseName", name}});
  };
  EXPECT_EQ(note("my.db").databaseName(), "my.db");
  awaitTask(VelkiraData::save(note("my.db")));
  EXPECT_EQ(StorageTestEnv::query(env.db("my.db"), "SELECT id FROM notes").size(), 1u);

  // my-db has a hyphen, a.b.c has two dots, and ../x and a/b hold a path separator.
  for (const char* bad : {"my-db", "a.b.c", "../x", "a/b"}) {
    try {
      (void)note(bad).databaseName();
      ADD_FAILURE() << bad << " was accepted";
    } catch (const VelkiraArgumentError& e) {
      EXPECT_EQ(e.name(), "databaseName");
      EXPECT_EQ(e.message(),
                "Invalid database name format. Only alphanumeric characters, underscores, and an "
                "optional extension are allowed.");
      EXPECT_EQ(e.value(), bad);
    }
    // Building the note does not throw; the name is checked when it is used, and save reports that
    // through a failed task instead of throwing to its caller.
    auto save = VelkiraData::save(note(bad));
    EXPECT_TRUE(save.isFailed()) << bad;
    (void)save.error();
  }
}

TEST(VelkiraData, BeforeStartUpAModelUsesTheBuiltInStrategies) {
  StorageTestEnv env(/*started=*/false);
  TestNote note("n");
  const StoragePolicy policy = note.storagePolicy();
  EXPECT_EQ(policy, StoragePolicy(StorageStrategy::localOnly, StorageDriverType::sqlite,
                                  RemoteSyncType::none, "notes", 30, "velkira_app.db"));
  EXPECT_EQ(note.entityTypeName(), "TestNote");

  env.startFramework();
  // The same note object now gives the configured name, so its policy follows the running
  // configuration and is not fixed when the note is built.
  EXPECT_EQ(note.storagePolicy().databaseName(), "tavrin_app.db");
  const TestNote remote("r", "", std::nullopt, "notes", StorageStrategy::remoteOnly);
  EXPECT_EQ(remote.localDriver(), StorageDriverType::inMemory);
  EXPECT_EQ(remote.remoteDriver(), RemoteSyncType::supabase);
  EXPECT_EQ(remote.databaseName(), std::nullopt);
}

TEST(VelkiraData, ModelSaveWritesThroughTheEntitysOwnPolicy) {
  StorageTestEnv env;
  const TestNote account("acc1", "x", std::nullopt, "sip_accounts", StorageStrategy::forSettings);
  awaitTask(account.save());
  // The row is read with SQL from the settings database, which shows both the file chosen by
  // forSettings and the note's own table.
  EXPECT_EQ(StorageTestEnv::query(env.db("tavrin_settings.db"), "SELECT id FROM sip_accounts"),
            (std::vector<std::vector<std::string>>{{"acc1"}}));
}
