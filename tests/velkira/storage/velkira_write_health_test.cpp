// Why a write to the data folder failed, as a cause the operator can act on,
// and the book of standing failures: a cause is news once, until a write to
// its database succeeds again. The last case is real SQLite with the data
// folder moved away under its open databases, and back.
#include "velkira/src/storage/velkira_write_health.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/sql_worker.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"
#include "velkira/src/storage/velkira_write_cause.h"

using testing_support::awaitTask;
using testing_support::StorageTestEnv;
using Cause = VelkiraWriteCause;

namespace {

std::exception_ptr sqlError(int code, int systemErrno = 0) {
  return std::make_exception_ptr(platform::SqlError(code, "x", systemErrno));
}

std::string causeName(std::optional<Cause> cause) {
  return cause ? nameOf(*cause) : "none";
}

}  // namespace

TEST(VelkiraWriteCause, TheDatabaseCodeAndTheErrnoBehindItGiveTheCause) {
  const struct {
    const char* what;
    int code;
    int systemErrno;
    std::optional<Cause> cause;
  } cases[] = {
      {"full", SQLITE_FULL, 0, Cause::diskFull},
      {"full, errno as well", SQLITE_FULL, ENOSPC, Cause::diskFull},
      {"a write error that ran out of space", SQLITE_IOERR_WRITE, ENOSPC, Cause::diskFull},
      {"a quota used up", SQLITE_IOERR_WRITE, EDQUOT, Cause::diskFull},
      {"a write error of the disk", SQLITE_IOERR_WRITE, EIO, Cause::diskError},
      {"an fsync error without errno", SQLITE_IOERR_FSYNC, 0, Cause::diskError},
      {"a read-only mount", SQLITE_READONLY, EROFS, Cause::readOnly},
      {"a read-only file", SQLITE_READONLY, 0, Cause::readOnly},
      {"a folder the program may not write", SQLITE_READONLY_DIRECTORY, EACCES,
       Cause::noPermission},
      {"... as SQLite reports it, without errno", SQLITE_READONLY_DIRECTORY, 0,
       Cause::noPermission},
      {"the file moved under the connection", SQLITE_READONLY_DBMOVED, 0, Cause::folderGone},
      {"a journal that cannot be created", SQLITE_CANTOPEN, EACCES, Cause::noPermission},
      {"a folder that is not there", SQLITE_CANTOPEN, ENOENT, Cause::folderGone},
      {"a path through a file", SQLITE_CANTOPEN, ENOTDIR, Cause::folderGone},
      {"no room to create the file", SQLITE_CANTOPEN, ENOSPC, Cause::diskFull},
      {"an open that fails otherwise", SQLITE_CANTOPEN, EMFILE, Cause::cannotOpen},
      {"locked by another program", SQLITE_BUSY, 0, Cause::locked},
      {"a table locked", SQLITE_LOCKED, 0, Cause::locked},
      {"a damaged file", SQLITE_CORRUPT, 0, Cause::damaged},
      {"not a database", SQLITE_NOTADB, 0, Cause::damaged},
      {"refused by the authoriser", SQLITE_AUTH, 0, Cause::noPermission},
      // The statement's trouble, not the folder's: the folder takes writes.
      {"a trigger's refusal", SQLITE_CONSTRAINT_TRIGGER, 0, std::nullopt},
      {"a constraint", SQLITE_CONSTRAINT_PRIMARYKEY, 0, std::nullopt},
      {"a statement error", SQLITE_ERROR, ENOENT, std::nullopt},
      {"a misuse", SQLITE_MISUSE, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(causeName(velkiraWriteCauseOf(c.code, c.systemErrno)), causeName(c.cause));
    EXPECT_EQ(causeName(velkiraWriteCauseOf(sqlError(c.code, c.systemErrno))), causeName(c.cause));
  }
  // Errors that are not the database's say nothing about the folder.
  EXPECT_EQ(velkiraWriteCauseOf(std::make_exception_ptr(std::runtime_error("UTF-8"))),
            std::nullopt);
  EXPECT_EQ(velkiraWriteCauseOf(std::exception_ptr{}), std::nullopt);
}

TEST(VelkiraWriteCause, AFailureMessageNamesItsCauseOnceAsOneSentence) {
  EXPECT_EQ(velkiraWriteFailureMessage("No se pudo guardar el contacto", sqlError(SQLITE_FULL)),
            "No se pudo guardar el contacto: no queda espacio en el disco de la carpeta de datos.");
  EXPECT_EQ(velkiraWriteFailureMessage("No se pudo guardar la cuenta",
                                       sqlError(SQLITE_READONLY_DIRECTORY, EACCES)),
            "No se pudo guardar la cuenta: no hay permiso para escribir en la carpeta de datos.");
  // Without a cause of the folder the message stays as it was.
  EXPECT_EQ(velkiraWriteFailureMessage("No se pudo guardar el contacto",
                                       sqlError(SQLITE_CONSTRAINT_TRIGGER)),
            "No se pudo guardar el contacto");
  EXPECT_EQ(
      velkiraWriteFailureMessage("No se pudo guardar el contacto",
                                 std::make_exception_ptr(std::invalid_argument("not an object"))),
      "No se pudo guardar el contacto");
}

TEST(VelkiraWriteBook, ACauseIsNewsOnceUntilItsDatabaseTakesAWriteAgain) {
  // One write's outcome per step: the news it makes and the failures that
  // stand after it ("database/table=cause").
  const struct {
    const char* database;
    const char* table;
    std::optional<Cause> cause;  // none: the write succeeded
    bool news;
    std::vector<std::string> standing;
  } steps[] = {
      {"s.db", "velkira_settings", std::nullopt, false, {}},
      {"s.db", "velkira_settings", Cause::diskFull, true, {"s.db/velkira_settings=diskFull"}},
      // The same failure at every later write is no news.
      {"s.db", "velkira_settings", Cause::diskFull, false, {"s.db/velkira_settings=diskFull"}},
      // Another table of the same database is: the operator hears of what it keeps.
      {"s.db",
       "sip_accounts",
       Cause::diskFull,
       true,
       {"s.db/velkira_settings=diskFull", "s.db/sip_accounts=diskFull"}},
      {"a.db",
       "call_log",
       Cause::diskFull,
       true,
       {"s.db/velkira_settings=diskFull", "s.db/sip_accounts=diskFull", "a.db/call_log=diskFull"}},
      {"a.db",
       "call_log",
       Cause::diskFull,
       false,
       {"s.db/velkira_settings=diskFull", "s.db/sip_accounts=diskFull", "a.db/call_log=diskFull"}},
      // Another cause of a table is news, and takes the place of the first.
      {"s.db",
       "velkira_settings",
       Cause::noPermission,
       true,
       {"s.db/velkira_settings=noPermission", "s.db/sip_accounts=diskFull",
        "a.db/call_log=diskFull"}},
      // A write that succeeds clears its database's failures, not the others'.
      {"a.db",
       "contacts",
       std::nullopt,
       false,
       {"s.db/velkira_settings=noPermission", "s.db/sip_accounts=diskFull"}},
      // ... and after it the same failure is news again.
      {"a.db",
       "call_log",
       Cause::diskFull,
       true,
       {"s.db/velkira_settings=noPermission", "s.db/sip_accounts=diskFull",
        "a.db/call_log=diskFull"}},
      {"s.db", "sip_accounts", std::nullopt, false, {"a.db/call_log=diskFull"}},
      {"a.db", "call_log", std::nullopt, false, {}},
  };
  VelkiraWriteBook book;
  int i = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE("step " + std::to_string(i++) + ": " + step.database + "/" + step.table + " " +
                 causeName(step.cause));
    EXPECT_EQ(book.record(step.database, step.table, step.cause), step.news);
    std::vector<std::string> standing;
    for (const auto& f : book.failures()) {
      standing.push_back(f.database + "/" + f.table + "=" + nameOf(f.cause));
    }
    EXPECT_EQ(standing, step.standing);
  }
}

TEST(VelkiraWriteHealth, TheDriverBooksAFolderMovedAwayAndClearsItWhenAWriteSucceeds) {
  StorageTestEnv env;
  VelkiraWriteHealth::resetForTesting();
  std::vector<VelkiraWriteEvent> events;
  auto listening =
      VelkiraWriteHealth::listen([&](const VelkiraWriteEvent& e) { events.push_back(e); });
  awaitTask(VelkiraStorage::ensureInitialized());
  awaitTask(VelkiraStorage::set<bool>("tavrin_prueba", true));
  ASSERT_TRUE(VelkiraWriteHealth::failures().empty());
  ASSERT_TRUE(events.empty()) << "a success where nothing failed tells nobody";

  // The folder goes away under the open database.
  const std::filesystem::path moved = env.dataDir.string() + "-movida";
  std::filesystem::rename(env.dataDir, moved);
  awaitTask(VelkiraStorage::set<bool>("tavrin_prueba", false));
  awaitTask(VelkiraStorage::set<bool>("tavrin_prueba", true));
  EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>("tavrin_prueba")), std::optional<bool>(true))
      << "memory keeps the operator's change";
  ASSERT_EQ(VelkiraWriteHealth::failures().size(), 1u);
  EXPECT_EQ(VelkiraWriteHealth::failures()[0],
            (VelkiraWriteFailure{"tavrin_settings.db", "velkira_settings", Cause::folderGone}));
  ASSERT_EQ(events.size(), 1u) << "the second refused write is no news";
  EXPECT_EQ(events[0].kind, VelkiraWriteEvent::Kind::failed);
  EXPECT_TRUE(events[0].news);

  std::filesystem::rename(moved, env.dataDir);
  EXPECT_EQ(StorageTestEnv::query(env.db("tavrin_settings.db"),
                                  "SELECT value FROM velkira_settings WHERE key = 'tavrin_prueba'"),
            (std::vector<std::vector<std::string>>{{"true"}}))
      << "what was stored before stays as it was";
  awaitTask(VelkiraStorage::set<bool>("tavrin_prueba", false));
  EXPECT_TRUE(VelkiraWriteHealth::failures().empty());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, VelkiraWriteEvent::Kind::succeeded);
  EXPECT_EQ(StorageTestEnv::query(env.db("tavrin_settings.db"),
                                  "SELECT value FROM velkira_settings WHERE key = 'tavrin_prueba'"),
            (std::vector<std::vector<std::string>>{{"false"}}));
}
