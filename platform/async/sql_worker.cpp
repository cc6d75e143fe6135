#include "platform/async/sql_worker.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/async/main_context.h"

namespace platform {

SqlError::SqlError(int code, const std::string& message, int systemErrno)
    : std::runtime_error("SqlError(" + std::to_string(code) + "): " + message),
      code_(code),
      systemErrno_(systemErrno) {}

namespace detail {

// The main thread's view of one connection.
struct SqlHandleState {
  enum class Status { pending, open, failed, closed };
  std::uint64_t id = 0;
  std::string path;
  Status status = Status::pending;
  std::exception_ptr openError;
  std::vector<Completer<void>> openWaiters;
};

enum class JobKind { open, exec, close };

struct SqlJob {
  JobKind kind = JobKind::exec;
  std::uint64_t id = 0;
  std::string path;
  SqlOpenOptions options;
  std::vector<SqlStatement> statements;
  // The statements run in a transaction of their own: all of them or none.
  bool atomic = false;
  std::shared_ptr<SqlHandleState> handle;  // released only on the main thread (see post)
  std::optional<Completer<SqlResult>> result;
  std::optional<Completer<void>> done;
};

// What the worker keeps per connection.
struct SqlConnection {
  sqlite3* db = nullptr;
  std::exception_ptr openError;
  bool closed = false;
};

struct SqlOutcome {
  std::exception_ptr error;
  SqlResult result;
};

struct SqlWorkerShared {
  std::mutex mutex;
  std::condition_variable wake;     // a job arrived, or stop
  std::condition_variable settled;  // the queue ran empty, or the thread ended
  std::deque<SqlJob> queue;
  bool busy = false;
  bool stop = false;
  bool finished = false;
  std::atomic<std::size_t> pending{0};
  std::atomic<std::uint64_t> queuedTotal{0};
  std::unordered_map<std::uint64_t, SqlConnection> connections;  // worker thread only

  static constexpr std::size_t kMaxGroup = 500;

  void run();
  SqlOutcome execute(SqlJob& job);
  void complete(SqlJob& job, SqlOutcome outcome);
  void performGroup(std::vector<SqlJob>& group);
  void enqueue(SqlJob job);
};

}  // namespace detail

namespace {

using detail::JobKind;
using detail::SqlConnection;
using detail::SqlHandleState;
using detail::SqlJob;
using detail::SqlWorkerShared;

bool onlyBlanks(const char* text) {
  for (; text && *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != ';')
      return false;
  }
  return true;
}

// A job may share a transaction with its neighbours unless it manages transactions
// or connection settings itself.
bool isGroupable(const SqlJob& job) {
  if (job.kind != JobKind::exec || job.atomic) return false;
  static const char* const kAlone[] = {"BEGIN",   "COMMIT", "END",    "ROLLBACK", "SAVEPOINT",
                                       "RELEASE", "PRAGMA", "VACUUM", "ATTACH",   "DETACH"};
  for (const auto& s : job.statements) {
    std::size_t i = 0;
    while (i < s.sql.size() && std::isspace(static_cast<unsigned char>(s.sql[i]))) ++i;
    std::string word;
    while (i < s.sql.size() && std::isalpha(static_cast<unsigned char>(s.sql[i]))) {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(s.sql[i])));
      ++i;
    }
    for (const char* alone : kAlone) {
      if (word == alone) return false;
    }
  }
  return true;
}

SqlError errorOf(sqlite3* db, int rc, const std::string& context) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int code = db ? sqlite3_extended_errcode(db) : rc;
  if (code == SQLITE_OK) code = rc;
  // Only file-level failures have an errno worth naming; for the rest the last
  // one recorded may belong to an earlier, unrelated operation.
  int systemErrno = 0;
  const int primary = code & 0xff;
  if (db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_READONLY ||
             primary == SQLITE_FULL)) {
    systemErrno = sqlite3_system_errno(db);
  }
  return SqlError(code, context.empty() ? message : message + "; " + context, systemErrno);
}

void bindAll(sqlite3* db, sqlite3_stmt* stmt, const SqlStatement& s) {
  const int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(s.params.size())) {
    throw SqlError(SQLITE_RANGE, "expected " + std::to_string(expected) + " parameters, got " +
                                     std::to_string(s.params.size()) + "; sql: " + s.sql);
  }
  for (int i = 0; i < expected; ++i) {
    const SqlValue& v = s.params[static_cast<std::size_t>(i)];
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(v)) {
      rc = sqlite3_bind_null(stmt, i + 1);
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt, i + 1, *n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt, i + 1, *d);
    } else {
      const auto& t = std::get<std::string>(v);
      rc = sqlite3_bind_text64(stmt, i + 1, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) throw errorOf(db, rc, "sql: " + s.sql);
  }
}

SqlValue columnValue(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, col);
    default: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, col));
      const int n = sqlite3_column_bytes(stmt, col);
      return std::string(p ? p : "", p ? static_cast<std::size_t>(n) : 0);
    }
  }
}

// Steps a prepared and bound statement to its end: its columns, its rows and
// how many rows it changed.
SqlResult stepAll(sqlite3* db, sqlite3_stmt* stmt, const std::string& sql) {
  SqlResult result;
  const int columns = sqlite3_column_count(stmt);
  for (int c = 0; c < columns; ++c) {
    const char* name = sqlite3_column_name(stmt, c);
    result.columns.emplace_back(name ? name : "");
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    SqlRow row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) row.push_back(columnValue(stmt, c));
    result.rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw errorOf(db, rc, "sql: " + sql);
  result.changes = sqlite3_changes64(db);
  return result;
}

SqlResult runStatement(sqlite3* db, const SqlStatement& s) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, s.sql.c_str(), static_cast<int>(s.sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) throw errorOf(db, rc, "sql: " + s.sql);
  struct Finalizer {
    sqlite3_stmt* s;
    ~Finalizer() { sqlite3_finalize(s); }
  } finalizer{stmt};
  if (!stmt) return {};  // blank text
  if (!onlyBlanks(tail)) throw SqlError(SQLITE_MISUSE, "one statement per call; sql: " + s.sql);
  bindAll(db, stmt, s);
  return stepAll(db, stmt, s.sql);
}

// The statements one after another; a statement whose text is the one before
// it is not prepared again, so a long run of the same insert costs one
// preparation. Completes with the last one's result.
SqlResult runAll(sqlite3* db, const std::vector<SqlStatement>& statements) {
  SqlResult result;
  sqlite3_stmt* stmt = nullptr;
  struct Finalizer {
    sqlite3_stmt*& s;
    ~Finalizer() { sqlite3_finalize(s); }
  } finalizer{stmt};
  const std::string* preparedSql = nullptr;
  for (const SqlStatement& s : statements) {
    if (!preparedSql || *preparedSql != s.sql) {
      sqlite3_finalize(stmt);
      stmt = nullptr;
      preparedSql = nullptr;
      const char* tail = nullptr;
      const int rc =
          sqlite3_prepare_v2(db, s.sql.c_str(), static_cast<int>(s.sql.size()), &stmt, &tail);
      if (rc != SQLITE_OK) throw errorOf(db, rc, "sql: " + s.sql);
      if (!stmt || !onlyBlanks(tail)) {
        // Blank text or more than one statement: the general path says which.
        sqlite3_finalize(stmt);
        stmt = nullptr;
        result = runStatement(db, s);
        continue;
      }
      preparedSql = &s.sql;
    } else {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
    bindAll(db, stmt, s);
    result = stepAll(db, stmt, s.sql);
  }
  return result;
}

sqlite3* openConnection(const std::string& path, const SqlOpenOptions& options) {
  if (path != ":memory:") {
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);  // open reports failure
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    SqlError error = errorOf(db, rc, "path: " + path);
    sqlite3_close(db);
    throw error;
  }
  sqlite3_extended_result_codes(db, 1);
  // A second instance of the program may hold a lock for a moment.
  sqlite3_busy_timeout(db, 3000);
  try {
    for (const auto& sql : options.configure) {
      try {
        runStatement(db, {sql, {}});
      } catch (const SqlError&) {
        // configure steps are best effort
      }
    }
    // Reading the header also proves the file is a database we can use.
    SqlResult v = runStatement(db, {"PRAGMA user_version", {}});
    std::int64_t current = 0;
    if (!v.rows.empty() && !v.rows[0].empty()) {
      if (const auto* n = std::get_if<std::int64_t>(&v.rows[0][0])) current = *n;
    }
    if (options.version > 0 && current == 0) {
      runStatement(db, {"PRAGMA user_version = " + std::to_string(options.version), {}});
    }
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

}  // namespace

namespace {

// Completion runs on the main thread, which is also where the job's completers and
// handle state are released: they are main-thread objects.
template <typename Fn>
void post(Fn fn) {
  postToMain(std::function<void()>(std::move(fn)));
}

}  // namespace

detail::SqlOutcome SqlWorkerShared::execute(SqlJob& job) {
  SqlOutcome out;
  switch (job.kind) {
    case JobKind::open: {
      SqlConnection c;
      try {
        c.db = openConnection(job.path, job.options);
      } catch (...) {
        c.openError = std::current_exception();
      }
      out.error = c.openError;
      connections[job.id] = c;
      break;
    }
    case JobKind::exec: {
      auto it = connections.find(job.id);
      try {
        if (it == connections.end()) throw SqlError(SQLITE_MISUSE, "database was never opened");
        if (it->second.openError) std::rethrow_exception(it->second.openError);
        if (it->second.closed) throw SqlError(SQLITE_MISUSE, "database is closed");
        sqlite3* db = it->second.db;
        if (job.atomic) {
          runStatement(db, {"BEGIN IMMEDIATE", {}});
          try {
            out.result = runAll(db, job.statements);
            runStatement(db, {"COMMIT", {}});
          } catch (...) {
            if (sqlite3_get_autocommit(db) == 0) {
              sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            throw;
          }
        } else {
          for (const auto& s : job.statements) out.result = runStatement(db, s);
        }
      } catch (...) {
        out.error = std::current_exception();
      }
      break;
    }
    case JobKind::close: {
      auto it = connections.find(job.id);
      if (it != connections.end() && it->second.db) {
        sqlite3_close_v2(it->second.db);
        it->second.db = nullptr;
        it->second.closed = true;
      }
      break;
    }
  }
  return out;
}

void SqlWorkerShared::complete(SqlJob& job, detail::SqlOutcome outcome) {
  // What the statements carried (a bulk write's megabytes) is let go of here,
  // off the main thread.
  std::vector<SqlStatement>().swap(job.statements);
  post([job = std::move(job), error = outcome.error, result = std::move(outcome.result)]() mutable {
    if (job.handle && job.kind == JobKind::open) {
      auto& h = *job.handle;
      if (h.status == SqlHandleState::Status::pending) {
        h.status = error ? SqlHandleState::Status::failed : SqlHandleState::Status::open;
      }
      h.openError = error;
      auto waiters = std::move(h.openWaiters);
      for (auto& w : waiters) {
        if (error) {
          w.completeError(error);
        } else {
          w.complete();
        }
      }
    }
    if (job.result) {
      if (error) {
        job.result->completeError(error);
      } else {
        job.result->complete(std::move(result));
      }
    }
    if (job.done) {
      if (error) {
        job.done->completeError(error);
      } else {
        job.done->complete();
      }
    }
  });
}

// Statements queued back to back on one connection share one transaction, so a
// burst of writes costs one sync of the disk instead of one per statement. Only
// jobs already waiting are grouped (nothing is held back to wait for more), each
// job keeps its own result and error, and a job is reported done only once the
// group's commit has succeeded.
void SqlWorkerShared::performGroup(std::vector<SqlJob>& group) {
  sqlite3* db = nullptr;
  if (auto it = connections.find(group.front().id);
      it != connections.end() && !it->second.openError && !it->second.closed) {
    db = it->second.db;
  }
  if (!db || group.size() == 1 || sqlite3_get_autocommit(db) == 0 ||
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    for (auto& job : group) complete(job, execute(job));
    return;
  }
  std::vector<detail::SqlOutcome> outcomes;
  outcomes.reserve(group.size());
  std::size_t next = 0;
  for (; next < group.size(); ++next) {
    outcomes.push_back(execute(group[next]));
    if (sqlite3_get_autocommit(db) != 0) {
      // The error rolled the whole transaction back (disk full, I/O error): every
      // job before it lost its changes too.
      const std::exception_ptr cause =
          outcomes.back().error
              ? outcomes.back().error
              : std::make_exception_ptr(SqlError(SQLITE_ABORT, "transaction rolled back"));
      for (auto& o : outcomes) {
        if (!o.error) o.error = cause;
      }
      ++next;
      break;
    }
  }
  if (sqlite3_get_autocommit(db) == 0 &&
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const auto cause = std::make_exception_ptr(errorOf(db, SQLITE_ERROR, "commit"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (auto& o : outcomes) {
      if (!o.error) o.error = cause;
    }
  }
  for (std::size_t i = 0; i < outcomes.size(); ++i) complete(group[i], std::move(outcomes[i]));
  // What the rollback cut short runs on its own.
  for (; next < group.size(); ++next) complete(group[next], execute(group[next]));
}

void SqlWorkerShared::run() {
  std::unique_lock lock(mutex);
  for (;;) {
    wake.wait(lock, [&] { return stop || !queue.empty(); });
    if (queue.empty()) break;  // stop, and nothing left
    std::vector<SqlJob> group;
    group.push_back(std::move(queue.front()));
    queue.pop_front();
    if (isGroupable(group.front())) {
      while (!queue.empty() && group.size() < kMaxGroup && isGroupable(queue.front()) &&
             queue.front().id == group.front().id) {
        group.push_back(std::move(queue.front()));
        queue.pop_front();
      }
    }
    busy = true;
    lock.unlock();
    if (group.front().kind == JobKind::exec) {
      performGroup(group);
    } else {
      complete(group.front(), execute(group.front()));
    }
    lock.lock();
    busy = false;
    pending.fetch_sub(group.size());
    if (queue.empty()) settled.notify_all();
  }
  for (auto& [id, c] : connections) {
    if (c.db) sqlite3_close_v2(c.db);
    c.db = nullptr;
  }
  finished = true;
  settled.notify_all();
}

void SqlWorkerShared::enqueue(SqlJob job) {
  {
    std::lock_guard lock(mutex);
    pending.fetch_add(1);
    queuedTotal.fetch_add(1);
    queue.push_back(std::move(job));
  }
  wake.notify_one();
}

namespace {

SqlWorker* theWorker = nullptr;

std::uint64_t nextHandleId() {
  static std::uint64_t next = 0;
  return ++next;
}

}  // namespace

SqlWorker::SqlWorker() : shared_(std::make_shared<SqlWorkerShared>()) {
  thread_ = std::thread([s = shared_] { s->run(); });
}

SqlWorker::~SqlWorker() = default;  // never runs: the instance lives until exit

SqlWorker& SqlWorker::instance() {
  // Kept for the whole process, so statements queued by other exit-time code
  // wait harmlessly instead of reaching a destroyed worker.
  static SqlWorker* worker = [] {
    auto* w = new SqlWorker();
    theWorker = w;
    std::atexit(&SqlWorker::stopAtExit);
    return w;
  }();
  return *worker;
}

void SqlWorker::stopAtExit() {
  SqlWorker* w = theWorker;
  if (!w) return;
  const std::size_t queued = w->pending();
  const bool drained = w->drain(kExitDrainLimit);
  {
    std::lock_guard lock(w->shared_->mutex);
    w->shared_->stop = true;
  }
  w->shared_->wake.notify_one();
  if (!drained) {
    // Leave the thread to finish what it can while the process ends; its state
    // is shared and never freed, so nothing it touches goes away under it.
    std::fprintf(stderr, "SqlWorker: %zu of %zu statements still queued at exit\n", w->pending(),
                 queued);
    w->thread_.detach();
    return;
  }
  std::unique_lock lock(w->shared_->mutex);
  const bool closed = w->shared_->settled.wait_for(lock, std::chrono::milliseconds(1000),
                                                   [&] { return w->shared_->finished; });
  lock.unlock();
  if (closed) {
    w->thread_.join();
  } else {
    w->thread_.detach();
  }
}

bool SqlWorker::drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(shared_->mutex);
  const bool settled = shared_->settled.wait_for(
      lock, limit, [&] { return shared_->finished || (shared_->queue.empty() && !shared_->busy); });
  return settled && shared_->queue.empty();
}

std::size_t SqlWorker::pending() const {
  return shared_->pending.load();
}

std::uint64_t SqlWorker::queuedTotal() const {
  return shared_->queuedTotal.load();
}

void SqlWorker::setDatabasesPath(std::string path) {
  databasesPath_ = std::move(path);
}

std::string SqlWorker::databasesPath() const {
  if (!databasesPath_.empty()) return databasesPath_;
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return kDefaultDatabasesFolder;
  return (cwd / kDefaultDatabasesFolder).string();
}

SqlDatabase SqlWorker::open(std::string path, SqlOpenOptions options) {
  auto state = std::make_shared<SqlHandleState>();
  state->id = nextHandleId();
  state->path = path;
  SqlJob job;
  job.kind = JobKind::open;
  job.id = state->id;
  job.path = std::move(path);
  job.options = std::move(options);
  job.handle = state;
  shared_->enqueue(std::move(job));
  return SqlDatabase(state);
}

const std::string& SqlDatabase::path() const {
  return state_->path;
}

bool SqlDatabase::usable() const {
  return state_ && state_->status != SqlHandleState::Status::failed &&
         state_->status != SqlHandleState::Status::closed;
}

Task<void> SqlDatabase::opened() const {
  using Status = SqlHandleState::Status;
  if (state_->openError) return Task<void>::failed(state_->openError);
  if (state_->status == Status::open || state_->status == Status::closed)
    return Task<void>::ready();
  Completer<void> c;
  state_->openWaiters.push_back(c);
  return c.task();
}

Task<SqlResult> SqlDatabase::execute(std::string sql, std::vector<SqlValue> params) const {
  std::vector<SqlStatement> one;
  one.push_back({std::move(sql), std::move(params)});
  return executeAll(std::move(one));
}

Task<SqlResult> SqlDatabase::executeAll(std::vector<SqlStatement> statements) const {
  Completer<SqlResult> c;
  Task<SqlResult> t = c.task();
  SqlJob job;
  job.kind = JobKind::exec;
  job.id = state_->id;
  job.statements = std::move(statements);
  job.result = std::move(c);
  SqlWorker::instance().shared_->enqueue(std::move(job));
  return t;
}

Task<SqlResult> SqlDatabase::executeInTransaction(std::vector<SqlStatement> statements) const {
  Completer<SqlResult> c;
  Task<SqlResult> t = c.task();
  SqlJob job;
  job.kind = JobKind::exec;
  job.id = state_->id;
  job.statements = std::move(statements);
  job.atomic = true;
  job.result = std::move(c);
  SqlWorker::instance().shared_->enqueue(std::move(job));
  return t;
}

Task<void> SqlDatabase::close() const {
  Completer<void> c;
  Task<void> t = c.task();
  if (state_->status != SqlHandleState::Status::failed) {
    state_->status = SqlHandleState::Status::closed;
  }
  SqlJob job;
  job.kind = JobKind::close;
  job.id = state_->id;
  job.done = std::move(c);
  SqlWorker::instance().shared_->enqueue(std::move(job));
  return t;
}

}  // namespace platform
