/*
 * Exercises the key-value settings store against real SQLite files in a temporary directory, with
 * most tests in a StorageTestEnv of their own. A typical test writes through the store, waits with
 * awaitTask(), then checks memory through the store's own reads or the table through a separate
 * connection. restart() drops what is in memory, so a read after it shows what reached the file.
 * Failures are provoked by putting a folder, a foreign file or a trigger in the store's way. The
 * last two tests form a pair: one runs this same binary again as a child and counts the rows it
 * left.
 */
#include "velkira/src/storage/velkira_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/async/sql_worker.h"
#include "tests/support/error_capture.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

using testing_support::awaitTask;
using testing_support::DebugCapture;
using testing_support::StorageTestEnv;

namespace {

const char* kSettingsDb = "tavrin_settings.db";

// The key is pasted into the SQL unescaped, so it must not contain a single quote. The database
// file has to exist already, because query() opens it without the create flag and throws
// otherwise. A key without a row gives an empty list.
std::vector<std::vector<std::string>> settingsRows(const StorageTestEnv& env,
                                                   const std::string& key) {
  return StorageTestEnv::query(env.db(kSettingsDb),
                               "SELECT value FROM velkira_settings WHERE key = '" + key + "'");
}

}  // namespace

TEST(VelkiraStorage, SetJsonReadsBackAtOnceAndAfterARestartFromTheTwiceEncodedRow) {
  StorageTestEnv env;
  // With the table already loaded, the getJson() below has no load to wait for and can be done at
  // once.
  awaitTask(VelkiraStorage::ensureInitialized());  // as the framework's start-up does
  const VelkiraJson map = {{"a", 1}};
  auto write = VelkiraStorage::setJson("tavrin_test", map);
  // The persisters rely on this: the next read sees the map before the write finished.
  auto readNow = VelkiraStorage::getJson("tavrin_test");
  // Checked before anything is awaited, since waiting for the read would also accept one that
  // finished later.
  ASSERT_TRUE(readNow.isDone());
  EXPECT_EQ(readNow.result(), map);
  awaitTask(write);

  auto rows = settingsRows(env, "tavrin_test");
  ASSERT_EQ(rows.size(), 1u);
  // The map becomes the text {"a":1}, and that text is encoded once more as a JSON string, which
  // adds the outer quotes and the backslashes.
  EXPECT_EQ(rows[0][0], R"("{\"a\":1}")") << "stored data relies on the JSON text encoded again";

  env.restart();
  auto reloaded = awaitTask(VelkiraStorage::getJson("tavrin_test"));
  ASSERT_TRUE(reloaded.has_value());
  EXPECT_EQ(*reloaded, map);
  // Nothing called ensureInitialized() after the restart, so the read itself must have started the
  // load.
  EXPECT_TRUE(VelkiraStorage::isInitialized());
}

// Writes raw column text behind the store and reads each key as bool, string and map. A value of
// another type gives nullopt, neither an error nor a conversion.
TEST(VelkiraStorage, ReadsStoredRowsByTheirType) {
  StorageTestEnv env;
  // Seed the table as earlier runs left it, then load it.
  awaitTask(VelkiraStorage::set("seed", true));
  struct Row {
    const char* key;
    const char* stored;  // the value column
  };
  const std::vector<Row> rows = {
      {"flag", "true"},
      {"text", R"("hola")"},
      {"list", "[1,2]"},
      {"number", "5"},
      {"broken", "{not json"},
      {"twice", R"("{\"a\":1}")"},
      {"object", R"({"b":true})"},
      {"twice_list", R"("[1]")"},
  };
  // The set() above has created the file and the table that these inserts need. The stored texts
  // go into the SQL unescaped, so none may hold a single quote.
  for (const auto& r : rows) {
    StorageTestEnv::query(env.db(kSettingsDb),
                          std::string("INSERT INTO velkira_settings VALUES ('") + r.key + "', '" +
                              r.stored + "', '2026-01-01T00:00:00.000')");
  }
  // The rows came in through another connection; with memory dropped, the first read below has to
  // load them from the table.
  env.restart();

  struct Expect {
    const char* key;
    std::optional<bool> asBool;
    std::optional<std::string> asString;
    std::optional<VelkiraJson> asMap;
  };
  // "twice" shows both steps: decoding the column once gives the text {"a":1}, which the string
  // read returns, and getJson() decodes that text again into a map. "twice_list" takes the same
  // path but ends in a list, so getJson() gives nothing. "object" is a map after one decoding and
  // therefore has no string form.
  const std::vector<Expect> expected = {
      {"flag", true, std::nullopt, std::nullopt},
      {"text", std::nullopt, "hola", std::nullopt},
      {"list", std::nullopt, std::nullopt, std::nullopt},
      {"number", std::nullopt, std::nullopt, std::nullopt},
      // Text that is not JSON enters memory as the raw text.
      {"broken", std::nullopt, "{not json", std::nullopt},
      {"twice", std::nullopt, R"({"a":1})", VelkiraJson{{"a", 1}}},
      {"object", std::nullopt, std::nullopt, VelkiraJson{{"b", true}}},
      {"twice_list", std::nullopt, "[1]", std::nullopt},
      {"missing", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>(e.key)), e.asBool) << e.key;
    EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>(e.key)), e.asString) << e.key;
    EXPECT_EQ(awaitTask(VelkiraStorage::getJson(e.key)), e.asMap) << e.key;
  }
  // The three reads above gave nothing for this key, yet the value was loaded: it only needs the
  // matching type.
  EXPECT_EQ(awaitTask(VelkiraStorage::get<int>("number")), 5);
}

TEST(VelkiraStorage, GetJsonGivesAFreshMapEachCall) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::setJson("k", {{"a", 1}}));
  // The caller changes its own copy to 2; the next read must still give 1, so the store may not
  // hand out its own map.
  auto first = awaitTask(VelkiraStorage::getJson("k"));
  (*first)["a"] = 2;
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson("k")), (VelkiraJson{{"a", 1}}));
}

TEST(VelkiraStorage, SetJsonOfSomethingItCannotEncodeFailsBeforeAnythingChanges) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::setJson("k", {{"a", 1}}));
  // These bytes are not valid UTF-8, so no JSON text can be made of them. The array below is valid
  // JSON, but setJson() takes only a map.
  auto badText = VelkiraStorage::setJson("k", {{"a", std::string("\xff\xfe")}});
  auto notAMap = VelkiraStorage::setJson("k", VelkiraJson::array({1, 2}));
  // Read without waiting: the refusal has to be there when setJson() returns, before the earlier
  // value in memory is touched.
  EXPECT_TRUE(badText.isFailed());
  EXPECT_TRUE(notAMap.isFailed());
  (void)badText.error();
  (void)notAMap.error();
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson("k")), (VelkiraJson{{"a", 1}}));
}

TEST(VelkiraStorage, RemoveDeletesTheRowAndAMissingKeyCompletes) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::set("gone", std::string("x")));
  awaitTask(VelkiraStorage::remove("gone"));
  awaitTask(VelkiraStorage::remove("never_written"));
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>("gone")), std::nullopt);
  EXPECT_TRUE(settingsRows(env, "gone").empty());
  // The reads before this could be answered from memory; after the restart the answer comes from
  // the table.
  env.restart();
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>("gone")), std::nullopt);
}

TEST(VelkiraStorage, BeforeTheFrameworkStartsEverythingStaysInMemory) {
  StorageTestEnv env(/*started=*/false);
  awaitTask(VelkiraStorage::set("tavrin_close_to_tray", true));
  awaitTask(VelkiraStorage::setJson("tavrin_audio", {{"x", 1}}));
  EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>("tavrin_close_to_tray")), true);
  EXPECT_FALSE(VelkiraStorage::isInitialized()) << "no load happens without the framework";
  // Draining the worker first matters: an open still in the queue could create its file after the
  // folder was checked.
  StorageTestEnv::settle();
  EXPECT_TRUE(std::filesystem::is_empty(env.dataDir)) << "no database file may be created";

  // restart() does not publish a configuration, so the framework is still not started and the
  // values held in memory are gone.
  env.restart();
  EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>("tavrin_close_to_tray")), std::nullopt);
}

TEST(VelkiraStorage, ConcurrentFirstReadsShareOneLoad) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::set("k", std::string("stored")));
  env.restart();

  auto& worker = platform::SqlWorker::instance();
  // The counter is a running total, so only the difference tells what the three reads queued. They
  // are started without waiting in between, so that they overlap.
  const auto before = worker.queuedTotal();
  auto a = VelkiraStorage::get<std::string>("k");
  auto b = VelkiraStorage::get<std::string>("k");
  auto c = VelkiraStorage::getJson("k");
  // One open and one query: the second and third reads wait for the first load.
  EXPECT_EQ(worker.queuedTotal() - before, 2u);
  EXPECT_EQ(awaitTask(a), "stored");
  EXPECT_EQ(awaitTask(b), "stored");
  EXPECT_EQ(awaitTask(c), std::nullopt);
}

TEST(VelkiraStorage, AChangeMadeWhileTheTableLoadsIsNotUndoneByTheLoad) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::set("k", std::string("old")));
  awaitTask(VelkiraStorage::set("gone", std::string("old")));
  env.restart();
  auto load = VelkiraStorage::ensureInitialized();
  // If the load were already done, the changes below would simply come after it and the overlap
  // would not be tested.
  ASSERT_FALSE(load.isDone());
  auto write = VelkiraStorage::set("k", std::string("new"));
  auto removal = VelkiraStorage::remove("gone");
  // The load may still bring in "old" for both keys. When it lands it must neither replace "new"
  // nor bring "gone" back.
  awaitTask(load);
  awaitTask(write);
  awaitTask(removal);
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>("k")), "new");
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>("gone")), std::nullopt);
  env.restart();
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>("k")), "new") << "memory and table agree";
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>("gone")), std::nullopt);
}

TEST(VelkiraStorage, AnUnwritableDatabaseKeepsChangesForTheRunAndSaysWhichKeyFailed) {
  StorageTestEnv env;
  // A folder where the database file should be: it can be neither opened nor written.
  std::filesystem::create_directories(env.db(kSettingsDb));
  DebugCapture debug;
  testing_support::ErrorCapture errors;

  auto write = VelkiraStorage::set("tavrin_password_storage", std::string("operator-typed-value"));
  awaitTask(write);  // completes without error
  EXPECT_FALSE(write.isFailed());
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>("tavrin_password_storage")),
            "operator-typed-value");
  EXPECT_FALSE(VelkiraStorage::isInitialized()) << "a failed load is retried by the next read";

  ASSERT_FALSE(debug.lines.empty());
  bool named = false;
  for (const auto& line : debug.lines) {
    // The key may appear in a debug line but the value may not; the typed value is distinctive
    // enough to search for.
    EXPECT_EQ(line.find("operator-typed-value"), std::string::npos) << "a value leaked: " << line;
    if (line.rfind("VelkiraStorage set error (key: tavrin_password_storage): ", 0) == 0)
      named = true;
  }
  EXPECT_TRUE(named) << debug.lines.front();
  EXPECT_TRUE(errors.errors.empty());

  // The next run sees the old state.
  env.restart();
  // The folder still stands in the file's place, so this load fails too, and the value kept for
  // the last run is lost.
  EXPECT_EQ(awaitTask(VelkiraStorage::get<std::string>("tavrin_password_storage")), std::nullopt);
}

TEST(VelkiraStorage, TrySetJsonTellsWhetherTheWriteReachedTheTable) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::ensureInitialized());
  EXPECT_TRUE(awaitTask(VelkiraStorage::trySetJson("k", VelkiraJson{{"v", 1}})));
  // The table refuses this key from now on, as a full disk would.
  StorageTestEnv::query(env.db(kSettingsDb),
                        "CREATE TRIGGER refuse BEFORE INSERT ON velkira_settings WHEN NEW.key = 'k' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  DebugCapture debug;
  EXPECT_FALSE(awaitTask(VelkiraStorage::trySetJson("k", VelkiraJson{{"v", 2}})));
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson("k"))->at("v"), 2) << "memory keeps the change";
  // The trigger's WHEN clause matches only 'k', so one refused key does not stop writes to
  // another.
  EXPECT_TRUE(awaitTask(VelkiraStorage::trySetJson("other", VelkiraJson{{"v", 3}})));
  env.restart();
  // The aborted insert left the earlier row alone: memory held 2, the table kept 1, and the
  // restart brings back 1.
  EXPECT_EQ(awaitTask(VelkiraStorage::getJson("k"))->at("v"), 1);
}

TEST(VelkiraStorage, AFailedLoadIsRetriedOnceTheDatabaseCanBeOpened) {
  StorageTestEnv env;
  std::filesystem::create_directories(env.db(kSettingsDb));
  EXPECT_FALSE(VelkiraStorage::loadFailure().has_value()) << "nothing failed before a load";
  EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>("k")), std::nullopt);
  EXPECT_FALSE(VelkiraStorage::isInitialized());
  const auto failure = VelkiraStorage::loadFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->database, env.db(kSettingsDb).string());
  EXPECT_FALSE(failure->reason.empty());
  // Nothing resets the store after the folder is removed; the next use has to try the open again
  // by itself.
  std::filesystem::remove(env.db(kSettingsDb));
  awaitTask(VelkiraStorage::set("k", true));
  EXPECT_TRUE(awaitTask(VelkiraStorage::get<bool>("k")).value_or(false));
  EXPECT_TRUE(VelkiraStorage::isInitialized());
  EXPECT_FALSE(VelkiraStorage::loadFailure().has_value()) << "a load that succeeds clears it";
  env.restart();
  EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>("k")), true);
}

TEST(VelkiraStorage, AFileThatIsNotADatabaseIsNamedAndNeverWritten) {
  StorageTestEnv env;
  // A fixed pattern, so the file can be compared byte for byte afterwards. It begins 13, 151,
  // while a SQLite file begins with the text "SQLite format 3".
  std::string bytes(8192, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the store opens it.
  std::ofstream(env.db(kSettingsDb), std::ios::binary) << bytes;
  DebugCapture debug;

  // Completes although the load fails; the failure is found through loadFailure().
  awaitTask(VelkiraStorage::ensureInitialized());
  const auto failure = VelkiraStorage::loadFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->database, env.db(kSettingsDb).string());
  EXPECT_NE(failure->reason.find("not a database"), std::string::npos) << failure->reason;

  // The run goes on in memory; every write to the file fails and leaves it be.
  awaitTask(VelkiraStorage::set("k", std::string("v")));
  awaitTask(VelkiraStorage::setJson("m", VelkiraJson{{"a", 1}}));
  awaitTask(VelkiraStorage::remove("k"));
  StorageTestEnv::settle();
  std::ifstream in(env.db(kSettingsDb), std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == bytes);
  // A rollback journal or write-ahead log beside the file would mean that SQLite had begun a
  // write.
  for (const char* suffix : {"-journal", "-wal"}) {
    EXPECT_FALSE(std::filesystem::exists(env.db(std::string(kSettingsDb) + suffix))) << suffix;
  }
}

TEST(VelkiraStorage, AFrameworkWithoutConfigurationKeepsWritesInMemory) {
  StorageTestEnv env(/*started=*/false);
  // Unlike the test that never starts the framework, this one publishes a null configuration, and
  // the first write has to report that in a debug line.
  env.startFramework(nullptr);
  DebugCapture debug;
  awaitTask(VelkiraStorage::set("k", 3));
  EXPECT_EQ(awaitTask(VelkiraStorage::get<int>("k")), 3);
  ASSERT_FALSE(debug.lines.empty());
  EXPECT_NE(debug.lines[0].find("Velkira has not been initialized. Call Velkira.init() first."),
            std::string::npos);
}

TEST(VelkiraStorage, SettingsTableSchemaIsExactlyTheSpecifiedOne) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::set("k", true));
  auto schema = StorageTestEnv::query(
      env.db(kSettingsDb), "SELECT sql FROM sqlite_master WHERE name = 'velkira_settings'");
  ASSERT_EQ(schema.size(), 1u);
  // SQLite keeps the statement's text, so a difference in spacing fails here just as a changed
  // column does.
  EXPECT_EQ(schema[0][0],
            "CREATE TABLE velkira_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at "
            "TEXT NOT NULL)");
  auto version = StorageTestEnv::query(env.db(kSettingsDb), "PRAGMA user_version");
  EXPECT_EQ(version[0][0], "1");
  auto updated = StorageTestEnv::query(env.db(kSettingsDb),
                                       "SELECT updated_at FROM velkira_settings WHERE key = 'k'");
  ASSERT_EQ(updated.size(), 1u);
  // regex_match() must cover the whole text: 2026-01-01T00:00:00.000 passes, as does a fraction of
  // six digits, but a trailing Z fails.
  EXPECT_TRUE(std::regex_match(updated[0][0],
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?)")))
      << "local time with milliseconds and no Z: " << updated[0][0];
}

// The last writes of a run reach the disk even when the program ends right after
// making them: a child process writes 1000 settings and exits without running
// the main loop once; the next run finds all of them.
TEST(VelkiraStorageExit, AThousandWritesMadeJustBeforeExitSurviveTheRestart) {
  StorageTestEnv env;
  StorageTestEnv::settle();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The variable hands the child this test's data folder and makes it run instead of skip. Both
  // paths stand in single quotes, so neither may contain one.
  const std::string command = "TAVRIN_TEST_EXIT_DATA_DIR='" + env.dataDir.string() + "' '" + self +
                              "' --gtest_filter=VelkiraStorageExitChild.* > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  env.restart();
  // The parent writes no settings of its own, so the count is exactly the child's rows.
  auto rows = StorageTestEnv::query(env.db(kSettingsDb), "SELECT count(*) FROM velkira_settings");
  EXPECT_EQ(rows[0][0], "1000");
  EXPECT_EQ(awaitTask(VelkiraStorage::get<int>("tavrin_exit_999")), 999);
  EXPECT_EQ(awaitTask(VelkiraStorage::get<int>("tavrin_exit_0")), 0);
}

TEST(VelkiraStorageExitChild, WritesAndExits) {
  const char* dir = std::getenv("TAVRIN_TEST_EXIT_DATA_DIR");
  if (!dir) GTEST_SKIP() << "runs only as the child of the exit test";
  // Set up by hand, because a StorageTestEnv would point the databases at a new temporary
  // directory instead of the parent's.
  getVelkiraDatabaseFactory().setDatabasesPath(dir);
  VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(StorageTestEnv::appConfig()));
  // Nobody waits for these tasks, so writes may still be queued when the loop ends.
  for (int i = 0; i < 1000; ++i) {
    platform::detach(VelkiraStorage::set("tavrin_exit_" + std::to_string(i), i));
  }
  // std::exit() still runs exit handlers and static destructors, which _exit() would skip, but it
  // does not unwind this function or return to the test runner.
  std::exit(0);
}
