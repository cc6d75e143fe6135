#include "velkira/src/data/drivers/sqlite_storage_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/sql_worker.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/data/test_note.h"
#include "tests/velkira/storage/storage_test_env.h"

using testing_support::awaitTask;
using testing_support::idsOf;
using testing_support::StorageTestEnv;
using testing_support::TestNote;

namespace {

const StoragePolicy kNotes(StorageStrategy::localOnly, StorageDriverType::sqlite,
                           RemoteSyncType::none, "notes", 30, "tavrin_app.db");
const StoragePolicy kAccounts(StorageStrategy::forSettings, StorageDriverType::sqlite,
                              RemoteSyncType::none, "sip_accounts", 30, "tavrin_settings.db");

std::shared_ptr<SqliteStorageDriver> sqliteDriver() {
  return std::dynamic_pointer_cast<SqliteStorageDriver>(
      VelkiraData::getDriver(StorageDriverType::sqlite));
}

VelkiraDateTime at(std::int64_t seconds) {
  return VelkiraDateTime::fromMicrosecondsSinceEpoch(seconds * 1000000);
}

std::exception_ptr failureOf(const platform::Task<void>& task) {
  testing_support::runUntil([&] { return task.isDone(); });
  EXPECT_TRUE(task.isFailed());
  return task.error();
}

}  // namespace

TEST(SqliteStorageDriverNames, AppendsTheSuffixOnlyWhenMissing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"tavrin_app", "tavrin_app.db"},
      {"tavrin_app.db", "tavrin_app.db"},
      {"a", "a.db"},
      {"ab", "ab.db"},
      {"db", "db.db"},
      {"x.sqlite", "x.sqlite.db"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SqliteStorageDriver::withDbSuffix(in), out) << in;
}

TEST(SqliteStorageDriverNames, ChoosesTheDatabaseByTheFirstRuleThatNamesOne) {
  StorageTestEnv env(/*started=*/false);
  SqliteStorageDriver driver;
  const StoragePolicy unnamed(StorageStrategy::localOnly, StorageDriverType::sqlite,
                              RemoteSyncType::none, "notes");
  const StoragePolicy unnamedSettings(StorageStrategy::forSettings, StorageDriverType::sqlite,
                                      RemoteSyncType::none, "sip_accounts");
  const VelkiraJson metadata = {{"databaseName", "elsewhere"}};

  // Before the framework starts: the built-in names.
  EXPECT_EQ(driver.settingsDatabaseName(), "velkira_settings.db");
  EXPECT_EQ(driver.entityDatabaseName(unnamed), "velkira_app.db");
  EXPECT_EQ(driver.entityDatabaseName(unnamedSettings), "velkira_settings.db");

  env.startFramework();
  EXPECT_EQ(driver.settingsDatabaseName(), "tavrin_settings.db");
  EXPECT_EQ(driver.entityDatabaseName(unnamed), "tavrin_app.db") << "from the configuration";
  EXPECT_EQ(driver.entityDatabaseName(kAccounts), "tavrin_settings.db") << "from the policy";
  EXPECT_EQ(driver.entityDatabaseName(kAccounts, &metadata), "elsewhere.db") << "metadata first";

  env.startFramework(nullptr);
  EXPECT_EQ(driver.entityDatabaseName(kAccounts), "tavrin_settings.db");
  EXPECT_THROW(driver.entityDatabaseName(unnamed), std::logic_error);
  EXPECT_THROW(driver.settingsDatabaseName(), std::logic_error);
}

TEST(SqliteStorageDriver, TwoSavesOfOneIdLeaveOneRowWithTheSecondsData) {
  StorageTestEnv env;
  awaitTask(VelkiraData::save(TestNote("n1", "first", at(100))));
  awaitTask(VelkiraData::save(TestNote("n1", "second", at(200))));
  auto rows = StorageTestEnv::query(env.db("tavrin_app.db"), "SELECT id, data FROM notes");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(VelkiraJson::parse(rows[0][1])["text"], "second");
  auto listed = awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].text(), "second");
}

TEST(SqliteStorageDriver, ListingATableNeverWrittenCreatesItEmpty) {
  StorageTestEnv env;
  auto listed = awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes));
  EXPECT_TRUE(listed.empty());
  auto objects = StorageTestEnv::query(
      env.db("tavrin_app.db"),
      "SELECT type, name FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type, name");
  EXPECT_EQ(objects, (std::vector<std::vector<std::string>>{{"index", "idx_notes_updated"},
                                                            {"table", "notes"}}));
}

TEST(SqliteStorageDriver, ListsTheMostRecentlyUpdatedFirst) {
  StorageTestEnv env;
  awaitTask(VelkiraData::save(TestNote("t2", "", at(2000))));
  awaitTask(VelkiraData::save(TestNote("t1", "", at(1000))));
  awaitTask(VelkiraData::save(TestNote("t3", "", at(3000))));
  auto listed = awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes));
  EXPECT_EQ(idsOf(listed), (std::vector<std::string>{"t3", "t2", "t1"}));
  auto stamps = StorageTestEnv::query(env.db("tavrin_app.db"),
                                      "SELECT updated_at FROM notes WHERE id = 't1'");
  EXPECT_EQ(stamps[0][0], at(1000).toIso8601String());
}

TEST(SqliteStorageDriver, DeleteAndClearRemoveRows) {
  StorageTestEnv env;
  for (const char* id : {"a", "b", "c"}) awaitTask(VelkiraData::save(TestNote(id)));
  awaitTask(VelkiraData::remove("b", kNotes));
  awaitTask(VelkiraData::remove("missing", kNotes));
  auto left = awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes));
  EXPECT_EQ(left.size(), 2u);
  awaitTask(VelkiraData::clear(kNotes));
  EXPECT_TRUE(awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes)).empty());
}

TEST(SqliteStorageDriver, ARowThatIsNotAnObjectOrThatFromJsonRefusesFailsTheWholeList) {
  StorageTestEnv env;
  awaitTask(VelkiraData::save(TestNote("good")));
  StorageTestEnv::query(env.db("tavrin_app.db"),
                        "INSERT INTO notes VALUES ('bad', '[1,2]', '2000-01-01T00:00:00.000')");
  auto listed = VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes);
  testing_support::runUntil([&] { return listed.isDone(); });
  EXPECT_TRUE(listed.isFailed());
  (void)listed.error();

  StorageTestEnv::query(env.db("tavrin_app.db"), "DELETE FROM notes WHERE id = 'bad'");
  StorageTestEnv::query(env.db("tavrin_app.db"),
                        "INSERT INTO notes VALUES ('noid', '{}', '2000-01-01T00:00:00.000')");
  auto refused = VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes);
  testing_support::runUntil([&] { return refused.isDone(); });
  EXPECT_TRUE(refused.isFailed());
  (void)refused.error();
}

TEST(SqliteStorageDriver, AReadableListingLeavesOutTheRowsItCannotReadAndNamesThem) {
  StorageTestEnv env;
  awaitTask(VelkiraData::save(TestNote("good")));
  StorageTestEnv::query(env.db("tavrin_app.db"),
                        "INSERT INTO notes VALUES ('array', '[1,2]', '2000-01-01T00:00:00.000'), "
                        "('text', 'esto no es JSON', '2000-01-01T00:00:00.000'), "
                        "('noid', '{}', '2000-01-01T00:00:00.000')");
  const auto listed = awaitTask(VelkiraData::getAllReadable<TestNote>(TestNote::fromJson, kNotes));
  EXPECT_EQ(idsOf(listed.items), std::vector<std::string>{"good"});
  auto unreadable = listed.unreadableIds;
  std::sort(unreadable.begin(), unreadable.end());
  EXPECT_EQ(unreadable, (std::vector<std::string>{"array", "noid", "text"}));
  EXPECT_EQ(
      StorageTestEnv::query(env.db("tavrin_app.db"), "SELECT data FROM notes WHERE id = 'text'"),
      (std::vector<std::vector<std::string>>{{"esto no es JSON"}}))
      << "a row left out stays as it was";
}

TEST(SqliteStorageDriver, AReadableListingOfADatabaseThatCannotBeReadStillFails) {
  StorageTestEnv env;
  std::ofstream(env.db("tavrin_app.db"), std::ios::binary) << std::string(4096, '\x5a');
  auto listed = VelkiraData::getAllReadable<TestNote>(TestNote::fromJson, kNotes);
  testing_support::runUntil([&] { return listed.isDone(); });
  EXPECT_TRUE(listed.isFailed());
  (void)listed.error();
}

TEST(SqliteStorageDriver, OperationsStartedTogetherShareOneOpen) {
  StorageTestEnv env;
  auto& worker = platform::SqlWorker::instance();
  const auto before = worker.queuedTotal();
  auto a = VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes);
  auto b = VelkiraData::save(TestNote("n"));
  // One open, then one job per operation.
  EXPECT_EQ(worker.queuedTotal() - before, 3u);
  EXPECT_TRUE(awaitTask(a).empty());
  awaitTask(b);
  const auto after = worker.queuedTotal();
  awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes));
  EXPECT_EQ(worker.queuedTotal() - after, 1u) << "the open database is reused";
}

TEST(SqliteStorageDriver, AFailedOpenLeavesNoTraceAndTheNextOperationOpensAgain) {
  StorageTestEnv env;
  // A file where the data directory should be.
  const auto blocked = env.home.root() / "blocked";
  std::ofstream(blocked) << "x";
  getVelkiraDatabaseFactory().setDatabasesPath(blocked.string());

  auto first = VelkiraData::save(TestNote("n1"));
  auto together = VelkiraData::save(TestNote("n2"));
  auto firstError = failureOf(first);
  failureOf(together);
  ASSERT_TRUE(firstError);

  std::filesystem::remove(blocked);
  std::filesystem::create_directories(blocked);
  awaitTask(VelkiraData::save(TestNote("n3")));
  auto listed = awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, kNotes));
  EXPECT_EQ(idsOf(listed), std::vector<std::string>{"n3"});
  EXPECT_TRUE(std::filesystem::exists(blocked / "tavrin_app.db"));
}

TEST(SqliteStorageDriver, TheSettingsDatabaseHoldsExactlyTheSpecifiedSchema) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::set("tavrin_close_to_tray", true));
  awaitTask(VelkiraData::save(
      TestNote("acc", "", std::nullopt, "sip_accounts", StorageStrategy::forSettings)));
  const std::vector<std::string> expected = {
      "CREATE INDEX idx_sip_accounts_updated ON sip_accounts (updated_at DESC)",
      "CREATE TABLE sip_accounts (id TEXT PRIMARY KEY, data TEXT NOT NULL, updated_at TEXT NOT "
      "NULL)",
      "CREATE TABLE velkira_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at TEXT "
      "NOT NULL)",
  };
  auto rows =
      StorageTestEnv::query(env.db("tavrin_settings.db"),
                            "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY sql");
  std::vector<std::string> schema;
  for (const auto& r : rows) schema.push_back(r[0]);
  EXPECT_EQ(schema, expected);

  // The same as the sqlite3 program prints, when it is installed.
  if (std::filesystem::exists("/usr/bin/sqlite3")) {
    StorageTestEnv::settle();
    const std::string cmd =
        "/usr/bin/sqlite3 '" + env.db("tavrin_settings.db").string() + "' .schema";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    for (const auto& statement : expected) {
      EXPECT_NE(out.find(statement + ";"), std::string::npos) << out;
    }
  }
}

TEST(SqliteStorageDriver, ChangeStreamsGetTheTableAfterEveryChange) {
  StorageTestEnv env;
  auto driver = sqliteDriver();
  std::vector<std::vector<std::string>> seen;
  auto sub = driver->changes("notes").listen([&](const std::vector<VelkiraJson>& rows) {
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r["id"]);
    seen.push_back(ids);
  });
  awaitTask(VelkiraData::save(TestNote("a", "", at(1))));
  awaitTask(VelkiraData::save(TestNote("b", "", at(2))));
  awaitTask(VelkiraData::remove("a", kNotes));
  awaitTask(VelkiraData::clear(kNotes));
  platform::drainMicrotasks();
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"a"}, {"b", "a"}, {"b"}, {}}));
}

TEST(StoragePolicy, RefusesNamesThatCouldChangeWhatSqlOrAPathDoes) {
  auto make = [](std::string table, std::optional<std::string> db = std::nullopt) {
    return StoragePolicy(StorageStrategy::localOnly, StorageDriverType::sqlite,
                         RemoteSyncType::none, std::move(table), 30, std::move(db));
  };
  for (const char* ok : {"contacts", "call_log", "_x", "T2"}) EXPECT_NO_THROW(make(ok)) << ok;
  for (const char* bad : {"", "1abc", "call-log", "notes; DROP TABLE x", "a b", "n\u00f1"}) {
    EXPECT_THROW(make(bad), std::invalid_argument) << bad;
  }
  EXPECT_NO_THROW(make("notes", "tavrin_app.db"));
  for (const char* bad : {"../x", "a/b", "/abs.db", "a.b.c"}) {
    EXPECT_THROW(make("notes", bad), std::invalid_argument) << bad;
  }
}
