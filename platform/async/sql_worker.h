#pragma once
// The SQLite layer: one background thread owns every database connection and
// runs statements one at a time, in the order they were queued. Callers on the
// main thread get their results (or errors) back as tasks that complete on the
// main context.
//
// - Values always travel as bound parameters ("?" placeholders); the layer never
//   splices a value into SQL text.
// - open() returns a handle at once and queues the open; statements queued on a
//   handle run after its open and share its outcome (an open that fails fails
//   every statement queued on that handle with the same error). So a call that
//   queues a write returns with the write already in the worker's queue, and the
//   write is not lost when the process ends right after it.
// - At process exit the worker finishes what is queued (bounded by a short time
//   limit) and closes every connection.
// - Handles and tasks belong to the main thread; only the worker touches sqlite3.
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/async/task.h"

namespace platform {

// NULL, INTEGER, REAL or TEXT (a BLOB column reads as its bytes in a string).
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

struct SqlStatement {
  std::string sql;
  std::vector<SqlValue> params;
};

struct SqlResult {
  std::vector<std::string> columns;
  std::vector<SqlRow> rows;
  std::int64_t changes = 0;  // rows changed by an INSERT, UPDATE or DELETE
};

// A database error: SQLite's message and its extended result code, with the
// operating system's error number behind it when SQLite reported one (the
// errno of the failed file operation: ENOSPC, EROFS, EACCES, ENOENT...), else 0.
class SqlError : public std::runtime_error {
 public:
  SqlError(int code, const std::string& message, int systemErrno = 0);
  int code() const { return code_; }
  int systemErrno() const { return systemErrno_; }

 private:
  int code_;
  int systemErrno_;
};

struct SqlOpenOptions {
  // The schema version recorded in a new database (PRAGMA user_version); 0 leaves it.
  int version = 0;
  // Run right after opening; their errors are ignored.
  std::vector<std::string> configure;
};

namespace detail {
struct SqlHandleState;
struct SqlWorkerShared;
}  // namespace detail

// A queued or open connection. Cheap to copy; every copy names the same connection.
class SqlDatabase {
 public:
  SqlDatabase() = default;

  bool valid() const { return state_ != nullptr; }
  const std::string& path() const;
  // Completes when the open has finished; fails with the open's error.
  Task<void> opened() const;
  // False once the open failed or close() was queued.
  bool usable() const;

  // Queues one statement; completes with its rows.
  Task<SqlResult> execute(std::string sql, std::vector<SqlValue> params = {}) const;
  // Queues several statements as one job, run one after another with nothing
  // between them; the first failure ends the job with its error. Not a transaction.
  // Completes with the result of the last statement.
  Task<SqlResult> executeAll(std::vector<SqlStatement> statements) const;
  // Queues several statements as one job in a transaction of its own: either
  // all of them take effect or, on the first failure (which the task fails
  // with), none. A run of statements with the same text is prepared once, so
  // tens of thousands of rows cost one job and one sync of the disk.
  Task<SqlResult> executeInTransaction(std::vector<SqlStatement> statements) const;
  // Queues the close; later statements on this handle fail.
  Task<void> close() const;

 private:
  friend class SqlWorker;
  explicit SqlDatabase(std::shared_ptr<detail::SqlHandleState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::SqlHandleState> state_;
};

class SqlWorker {
 public:
  // The folder, relative to the working directory, that holds databases opened by
  // bare name while no databases path has been set.
  static constexpr const char* kDefaultDatabasesFolder = "sqlite_databases";
  // How long the exit drain may take before the remaining statements are given up.
  static constexpr std::chrono::milliseconds kExitDrainLimit{5000};

  static SqlWorker& instance();

  // ":memory:" opens a private in-memory database. A missing parent folder is created.
  SqlDatabase open(std::string path, SqlOpenOptions options = {});

  // Where databases opened by bare name live. Main thread only.
  void setDatabasesPath(std::string path);
  // The path set, else kDefaultDatabasesFolder under the working directory.
  std::string databasesPath() const;

  // Blocks until every statement queued so far has run, or the limit passes.
  // Returns true when the queue was drained. (Exit does this itself.)
  bool drain(std::chrono::milliseconds limit);

  // Jobs queued and not yet finished.
  std::size_t pending() const;
  // Jobs queued since the process started (opens, statements and closes; a batch of
  // executeAll counts once).
  std::uint64_t queuedTotal() const;

  SqlWorker(const SqlWorker&) = delete;
  SqlWorker& operator=(const SqlWorker&) = delete;

 private:
  friend class SqlDatabase;
  SqlWorker();
  ~SqlWorker();
  static void stopAtExit();
  std::shared_ptr<detail::SqlWorkerShared> shared_;
  std::thread thread_;
  std::string databasesPath_;
};

}  // namespace platform
