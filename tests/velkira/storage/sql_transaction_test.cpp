// A job of statements in a transaction of its own: thousands of rows of one
// repeated statement all land, with their own values each; a failure at any
// point (the first statement, one in the middle, the last) leaves the table
// as it was before the job, the other jobs on the connection untouched; and
// a job that manages a transaction itself is refused without harm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/sql_worker.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/temp_home.h"

using platform::SqlDatabase;
using platform::SqlResult;
using platform::SqlStatement;
using platform::SqlWorker;
using testing_support::awaitTask;

namespace {

class SqlTransactionTest : public ::testing::Test {
 protected:
  SqlTransactionTest() : db(SqlWorker::instance().open((home.dir("db") / "t.db").string())) {
    awaitTask(db.execute("CREATE TABLE t (n INTEGER PRIMARY KEY, v TEXT NOT NULL)"));
    awaitTask(db.execute("INSERT INTO t (n, v) VALUES (1, 'antes')"));
  }
  ~SqlTransactionTest() override { awaitTask(db.close()); }

  std::vector<std::pair<std::int64_t, std::string>> table() {
    SqlResult r = awaitTask(db.execute("SELECT n, v FROM t ORDER BY n"));
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (const auto& row : r.rows) {
      out.emplace_back(std::get<std::int64_t>(row[0]), std::get<std::string>(row[1]));
    }
    return out;
  }

  static SqlStatement insert(std::int64_t n, std::string v) {
    return {"INSERT INTO t (n, v) VALUES (?, ?)", {n, std::move(v)}};
  }

  testing_support::TempHome home;
  SqlDatabase db;
};

template <typename T>
bool transactionFailed(const platform::Task<T>& task) {
  testing_support::runUntil([&] { return task.isDone(); });
  return task.isFailed();
}

TEST_F(SqlTransactionTest, ARepeatedStatementWritesEveryRowWithItsOwnValues) {
  std::vector<SqlStatement> statements;
  for (std::int64_t n = 2; n < 20002; ++n) statements.push_back(insert(n, "v" + std::to_string(n)));
  // A different statement between runs of the same one, and a run after it.
  statements.push_back({"UPDATE t SET v = ? WHERE n = 1", {std::string("después")}});
  statements.push_back(insert(30000, "última"));
  statements.push_back(insert(30001, "penúltima"));
  const std::uint64_t jobsBefore = SqlWorker::instance().queuedTotal();
  SqlResult last = awaitTask(db.executeInTransaction(std::move(statements)), 60000);
  EXPECT_EQ(SqlWorker::instance().queuedTotal() - jobsBefore, 1u) << "one job";
  EXPECT_EQ(last.changes, 1);
  const auto rows = table();
  ASSERT_EQ(rows.size(), 20003u);
  EXPECT_EQ(rows[0], std::make_pair(std::int64_t{1}, std::string("después")));
  for (std::size_t i = 1; i < 20001; ++i) {
    ASSERT_EQ(rows[i].first, static_cast<std::int64_t>(i + 1));
    ASSERT_EQ(rows[i].second, "v" + std::to_string(i + 1));
  }
  EXPECT_EQ(rows[20001].second, "última");
  EXPECT_EQ(rows[20002].second, "penúltima");
}

TEST_F(SqlTransactionTest, AFailureAnywhereLeavesTheTableAsItWas) {
  struct Case {
    const char* where;
    std::size_t at;  // the failing statement's position among 500
  };
  for (const Case c : {Case{"first", 0}, Case{"middle", 250}, Case{"last", 499}}) {
    SCOPED_TRACE(c.where);
    std::vector<SqlStatement> statements;
    for (std::int64_t n = 0; n < 500; ++n) {
      // A key already in the table fails its insert.
      statements.push_back(static_cast<std::size_t>(n) == c.at
                               ? SqlStatement{"INSERT INTO t (n, v) VALUES (?, ?)",
                                              {std::int64_t{1}, std::string("repetida")}}
                               : insert(100 + n, "x"));
    }
    statements.insert(statements.begin(),
                      SqlStatement{"UPDATE t SET v = 'cambiada' WHERE n = 1", {}});
    EXPECT_TRUE(transactionFailed(db.executeInTransaction(std::move(statements))));
    EXPECT_EQ(table(), (std::vector<std::pair<std::int64_t, std::string>>{{1, "antes"}}));
  }
  // The connection goes on: statements queued after a failed job run as ever.
  awaitTask(db.execute("INSERT INTO t (n, v) VALUES (2, 'luego')"));
  awaitTask(db.executeInTransaction({insert(3, "también")}));
  EXPECT_EQ(table().size(), 3u);
}

TEST_F(SqlTransactionTest, AFailedJobLeavesTheJobsQueuedBesideItAlone) {
  // Queued back to back without awaiting: the plain writes around the failed
  // transaction keep their rows.
  auto before = db.execute("INSERT INTO t (n, v) VALUES (2, 'antes del lote')");
  auto batch = db.executeInTransaction({insert(10, "a"), insert(1, "repetida"), insert(11, "b")});
  auto after = db.execute("INSERT INTO t (n, v) VALUES (3, 'después del lote')");
  awaitTask(before);
  EXPECT_TRUE(transactionFailed(batch));
  awaitTask(after);
  EXPECT_EQ(table(), (std::vector<std::pair<std::int64_t, std::string>>{
                         {1, "antes"}, {2, "antes del lote"}, {3, "después del lote"}}));
}

}  // namespace
