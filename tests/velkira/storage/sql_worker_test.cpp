/*
 * Tests the SQL worker and the database handles it opens, against real SQLite files in a temporary
 * home. A statement is queued at once and returns a task; the worker runs the queue in order, and
 * each result or SqlError is delivered on the main thread's run loop. Many tests lean on that
 * order: they drop the earlier tasks and await only the last statement. Two tests read the file
 * back through a plain sqlite3 connection, to see what was really committed.
 */
#include "platform/async/sql_worker.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/error_capture.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/temp_home.h"

using platform::SqlDatabase;
using platform::SqlError;
using platform::SqlResult;
using platform::SqlValue;
using platform::SqlWorker;
using testing_support::awaitTask;

namespace {

class SqlWorkerTest : public ::testing::Test {
 protected:
  // Returns without waiting for the open to finish. Statements can be queued on the handle at
  // once, and a failed open shows up in their tasks.
  SqlDatabase openFresh(const std::string& name, platform::SqlOpenOptions options = {}) {
    return SqlWorker::instance().open((home.dir("db") / name).string(), std::move(options));
  }

  testing_support::TempHome home;
};

// Hands back the stored exception rather than throwing it, so the caller can inspect it. It uses
// EXPECT because gtest's ASSERT macros only work in functions that return void.
template <typename T>
std::exception_ptr failureOf(const platform::Task<T>& task) {
  testing_support::runUntil([&] { return task.isDone(); });
  EXPECT_TRUE(task.isFailed());
  return task.error();
}

// Needs a non-null exception, as rethrow_exception does. Anything other than an SqlError gives -1,
// which is not an SQLite result code, so it cannot match an expected one.
int codeOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const SqlError& error) {
    return error.code();
  } catch (...) {
    return -1;
  }
}

}  // namespace

TEST_F(SqlWorkerTest, RunsQueuedStatementsInOrderWithoutWaitingForEachOther) {
  SqlDatabase db = openFresh("order.db");
  // Nothing is awaited until the end: every statement is already queued when the
  // call returns, and the worker keeps the order in which they arrived.
  auto create = db.execute("CREATE TABLE t (n INTEGER, v TEXT)");
  std::vector<platform::Task<SqlResult>> writes;
  for (int i = 0; i < 50; ++i) {
    writes.push_back(
        db.execute("INSERT INTO t (n, v) VALUES (?, ?)", {std::int64_t{i}, std::string("x")}));
  }
  // Rowids grow with each insert into this table, so sorting by rowid gives the order of
  // execution, and row i must hold n = i.
  auto read = db.execute("SELECT n FROM t ORDER BY rowid");
  SqlResult rows = awaitTask(read);
  ASSERT_EQ(rows.rows.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(std::get<std::int64_t>(rows.rows[i][0]), i);
  EXPECT_EQ(awaitTask(writes.back()).changes, 1);
}

TEST_F(SqlWorkerTest, BindsEveryValueKindAndKeepsTextAsData) {
  SqlDatabase db = openFresh("values.db");
  (void)db.execute("CREATE TABLE t (a, b, c, d)");
  // Spliced into the SQL, this text would end the string literal and drop the table. Bound as a
  // parameter it must come back character for character.
  const std::string hostile = "x'); DROP TABLE t; --";
  (void)db.execute("INSERT INTO t VALUES (?, ?, ?, ?)", {nullptr, std::int64_t{-7}, 2.5, hostile});
  SqlResult r = awaitTask(db.execute("SELECT a, b, c, d FROM t"));
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.columns, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(r.rows[0][0]));
  EXPECT_EQ(std::get<std::int64_t>(r.rows[0][1]), -7);
  EXPECT_DOUBLE_EQ(std::get<double>(r.rows[0][2]), 2.5);
  EXPECT_EQ(std::get<std::string>(r.rows[0][3]), hostile);
}

TEST_F(SqlWorkerTest, CompletesOnTheMainThread) {
  SqlDatabase db = openFresh("thread.db");
  const auto mainThread = std::this_thread::get_id();
  std::thread::id seen;
  // The lambda captures nothing on purpose. Its parameters are kept in the coroutine's frame,
  // whereas captures would live in the temporary lambda object, which is gone before the coroutine
  // resumes.
  auto t = [](SqlDatabase db, std::thread::id* seen) -> platform::Task<void> {
    co_await db.execute("SELECT 1");
    *seen = std::this_thread::get_id();
  }(db, &seen);
  awaitTask(t);
  EXPECT_EQ(seen, mainThread);
}

TEST_F(SqlWorkerTest, RefusesMisusedStatements) {
  SqlDatabase db = openFresh("misuse.db");
  struct Case {
    const char* what;
    std::string sql;
    std::vector<SqlValue> params;
    int code;
  };
  // SQLite alone would let two of these pass: a parameter left unbound counts as NULL, and
  // preparing "SELECT 1; SELECT 2" compiles only the first statement. The worker is expected to
  // refuse both.
  const std::vector<Case> cases = {
      {"too few parameters", "SELECT ?, ?", {std::int64_t{1}}, SQLITE_RANGE},
      {"too many parameters", "SELECT 1", {std::int64_t{1}}, SQLITE_RANGE},
      {"two statements", "SELECT 1; SELECT 2", {}, SQLITE_MISUSE},
      {"not SQL", "NOT SQL AT ALL", {}, SQLITE_ERROR},
  };
  for (const auto& c : cases) {
    auto t = db.execute(c.sql, c.params);
    EXPECT_EQ(codeOf(failureOf(t)), c.code) << c.what;
  }
  // The connection stays usable after errors.
  EXPECT_EQ(awaitTask(db.execute("SELECT 3")).rows.size(), 1u);
}

TEST_F(SqlWorkerTest, ExecuteAllStopsAtTheFirstFailure) {
  SqlDatabase db = openFresh("batch.db");
  awaitTask(db.execute("CREATE TABLE t (n INTEGER)"));
  auto t = db.executeAll({{"INSERT INTO t VALUES (1)", {}},
                          {"INSERT INTO missing VALUES (2)", {}},
                          {"INSERT INTO t VALUES (3)", {}}});
  // Called for its wait and its check that the task failed; which error it was does not matter
  // here.
  failureOf(t);
  SqlResult r = awaitTask(db.execute("SELECT n FROM t"));
  // The row written before the failure stays, so executeAll does not undo earlier statements. Here
  // 1 is kept, the second statement fails and 3 is never inserted.
  ASSERT_EQ(r.rows.size(), 1u) << "the statement after the failure must not run";
  EXPECT_EQ(std::get<std::int64_t>(r.rows[0][0]), 1);
}

TEST_F(SqlWorkerTest, AFailingStatementInABurstFailsAloneAndTheRestIsKept) {
  SqlDatabase db = openFresh("burst.db");
  awaitTask(db.execute("CREATE TABLE t (n INTEGER PRIMARY KEY)"));
  // Queued back to back, these share one transaction on the worker; each keeps
  // its own outcome all the same.
  std::vector<platform::Task<SqlResult>> burst;
  // The third value repeats the key 1, so only that insert may fail, and the 3 queued after it
  // must still go in.
  for (std::int64_t n : {1, 2, 1, 3}) burst.push_back(db.execute("INSERT INTO t VALUES (?)", {n}));
  EXPECT_EQ(awaitTask(burst[0]).changes, 1);
  EXPECT_EQ(awaitTask(burst[1]).changes, 1);
  // This is SQLite's extended result code; the basic one would be SQLITE_CONSTRAINT.
  EXPECT_EQ(codeOf(failureOf(burst[2])), SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_EQ(awaitTask(burst[3]).changes, 1);
  // A second connection sees only committed rows, so the worker must have finished its shared
  // transaction before the file is read below.
  EXPECT_TRUE(SqlWorker::instance().drain(std::chrono::seconds(30)));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2((home.root() / "db" / "burst.db").c_str(), &raw, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "SELECT group_concat(n) FROM (SELECT n FROM t ORDER BY n)", -1, &st,
                     nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "1,2,3");
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

TEST_F(SqlWorkerTest, ACallerManagedTransactionIsLeftToTheCaller) {
  SqlDatabase db = openFresh("tx.db");
  awaitTask(db.execute("CREATE TABLE t (n INTEGER)"));
  (void)db.execute("BEGIN");
  (void)db.execute("INSERT INTO t VALUES (1)");
  (void)db.execute("INSERT INTO t VALUES (2)");
  // SQLite does not nest BEGIN, so the caller's BEGIN works only if the worker has no transaction
  // of its own open. A commit by the worker in between would also leave rows behind; instead both
  // inserts vanish.
  awaitTask(db.execute("ROLLBACK"));
  EXPECT_TRUE(awaitTask(db.execute("SELECT n FROM t")).rows.empty());
}

TEST_F(SqlWorkerTest, AFailedOpenFailsEveryStatementQueuedOnIt) {
  // A plain file where the folder should be: the database cannot be created there
  // (this holds for root as well, unlike a permission bit).
  std::ofstream(home.root() / "blocker") << "not a folder";
  SqlDatabase db = SqlWorker::instance().open((home.root() / "blocker" / "x.db").string());
  auto first = db.execute("SELECT 1");
  auto second = db.execute("SELECT 2");
  auto opened = db.opened();
  // Anything but -1 means the open failed with an SqlError. The two queued statements must then
  // carry that same code rather than one of their own.
  EXPECT_NE(codeOf(failureOf(opened)), -1);
  EXPECT_EQ(codeOf(failureOf(first)), codeOf(opened.error()));
  EXPECT_EQ(codeOf(failureOf(second)), codeOf(opened.error()));
  EXPECT_FALSE(db.usable());
}

TEST_F(SqlWorkerTest, OpensWithSchemaVersionAndIgnoresConfigureErrors) {
  platform::SqlOpenOptions options;
  options.version = 1;
  // The first entry fails and must not keep the second from running, which the foreign_keys check
  // below confirms.
  options.configure = {"THIS IS NOT SQL", "PRAGMA foreign_keys = ON"};
  SqlDatabase db = openFresh("version.db", options);
  awaitTask(db.opened());
  EXPECT_TRUE(db.usable());
  SqlResult v = awaitTask(db.execute("PRAGMA user_version"));
  EXPECT_EQ(std::get<std::int64_t>(v.rows[0][0]), 1);
  // foreign_keys belongs to the connection and is not saved in the file, so it has to be read
  // through this same handle.
  SqlResult fk = awaitTask(db.execute("PRAGMA foreign_keys"));
  EXPECT_EQ(std::get<std::int64_t>(fk.rows[0][0]), 1);
}

TEST_F(SqlWorkerTest, AFileThatIsNotADatabaseFailsTheOpen) {
  const auto path = home.dir("db") / "junk.db";
  std::ofstream(path) << "this is certainly not an SQLite database file, just text....";
  SqlDatabase db = SqlWorker::instance().open(path.string(), {1, {}});
  // sqlite3_open_v2 does not read the file's header, so junk is noticed only when something first
  // touches the contents. That already has to happen during the open, with no statement queued by
  // the test.
  EXPECT_EQ(codeOf(failureOf(db.opened())), SQLITE_NOTADB);
}

TEST_F(SqlWorkerTest, CreatesAMissingParentFolderAndClosesCleanly) {
  const auto path = home.root() / "a" / "b" / "new.db";
  // Neither "a" nor "b" exists yet. SQLite creates a missing file but not missing folders, so the
  // worker has to make them.
  SqlDatabase db = SqlWorker::instance().open(path.string());
  awaitTask(db.execute("CREATE TABLE t (n)"));
  EXPECT_TRUE(std::filesystem::exists(path));
  awaitTask(db.close());
  EXPECT_FALSE(db.usable());
  // Using a closed handle gives a task that fails with a code, not a throw from execute itself.
  EXPECT_EQ(codeOf(failureOf(db.execute("SELECT 1"))), SQLITE_MISUSE);
}

TEST_F(SqlWorkerTest, AnUnawaitedFailureIsReportedNotLost) {
  testing_support::ErrorCapture capture;
  SqlDatabase db = openFresh("unawaited.db");
  // Nobody will await this task, so its error has no caller to go to and must reach the captured
  // error reports. The capture is set up first so that it cannot miss it.
  platform::detach(db.execute("INSERT INTO nowhere VALUES (1)"));
  ASSERT_TRUE(testing_support::runUntil([&] { return !capture.errors.empty(); }));
  EXPECT_NE(capture.errors[0].find("no such table"), std::string::npos) << capture.errors[0];
}

TEST_F(SqlWorkerTest, DrainWaitsForEverythingQueued) {
  SqlDatabase db = openFresh("drain.db");
  (void)db.execute("CREATE TABLE t (n)");
  // Throwing a task away does not cancel its statement: all 200 inserts still have to run.
  for (int i = 0; i < 200; ++i) (void)db.execute("INSERT INTO t VALUES (?)", {std::int64_t{i}});
  EXPECT_TRUE(SqlWorker::instance().drain(std::chrono::seconds(30)));
  EXPECT_EQ(SqlWorker::instance().pending(), 0u);
  // Read it back with a separate connection of the sqlite3 library itself.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2((home.root() / "db" / "drain.db").c_str(), &raw, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "SELECT count(*) FROM t", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 200);
  sqlite3_finalize(st);
  sqlite3_close(raw);
  testing_support::runFor(20);  // let the completions land
}

TEST(SqlWorkerPath, DatabasesPathFallsBackToTheDefaultFolder) {
  auto& w = SqlWorker::instance();
  w.setDatabasesPath("");
  EXPECT_EQ(w.databasesPath(),
            (std::filesystem::current_path() / SqlWorker::kDefaultDatabasesFolder).string());
  w.setDatabasesPath("/somewhere/data");
  EXPECT_EQ(w.databasesPath(), "/somewhere/data");
  // The worker is shared by the whole process, so the made-up path must not stay set for tests
  // that run later.
  w.setDatabasesPath("");
}
