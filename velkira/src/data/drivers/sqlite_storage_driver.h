#pragma once
// SqliteStorageDriver: the settings table and the entity tables in SQLite
// databases of the data directory.
//
// A database is opened once per name and kept open; operations started while its
// open is under way queue behind it and share its outcome, and a failed open
// leaves nothing behind, so the next operation opens again. Each operation queues
// its statements before it returns (creation statements first, the first time a
// table is used), so nothing waits on the main thread between the call and the
// worker's queue. Every database error reaches the caller unchanged, and the
// outcome of every write (a row set, saved, deleted or cleared) is booked with
// VelkiraWriteHealth first, so that a folder that stops taking writes is told
// whoever the writer is.
//
// Statements:
//   CREATE TABLE IF NOT EXISTS velkira_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL,
//     updated_at TEXT NOT NULL)
//   CREATE TABLE IF NOT EXISTS <table> (id TEXT PRIMARY KEY, data TEXT NOT NULL,
//     updated_at TEXT NOT NULL)
//   CREATE INDEX IF NOT EXISTS idx_<table>_updated ON <table> (updated_at DESC)
// Table names come from policies, which accept only plain identifiers; values are
// always bound parameters.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/async/broadcast.h"
#include "platform/async/sql_worker.h"
#include "platform/async/task.h"
#include "velkira/src/config/config_json.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory.h"
#include "velkira/src/data/storage_driver.h"

class SqliteStorageDriver : public IVelkiraStorageDriver,
                            public std::enable_shared_from_this<SqliteStorageDriver> {
 public:
  static constexpr const char* kSettingsTable = "velkira_settings";
  static constexpr int kSchemaVersion = 1;

  SqliteStorageDriver() = default;
  // Queues the close of every database it opened, after what is already queued.
  ~SqliteStorageDriver() override;

  // The database layer's factory (getVelkiraDatabaseFactory() on first use).
  VelkiraDatabaseFactory& factory();

  // Key-value operations on the settings table.
  // Every row; a value text that is not JSON comes back as that text.
  platform::Task<std::map<std::string, VelkiraJson>> getAllKeyValues();
  // Writes one row (the value JSON-encoded, the current local time); fails when the
  // value cannot be encoded (invalid UTF-8) or on any database error.
  platform::Task<void> setKeyValue(std::string key, VelkiraJson value);
  platform::Task<void> removeKeyValue(std::string key);

  // Entity tables, most recently updated first.
  platform::Task<std::vector<VelkiraJson>> getAllJson(StoragePolicy policy) override;
  // The rows with their id column; a data text that is not a JSON object has no
  // JSON form.
  platform::Task<std::vector<VelkiraStoredRow>> getAllRows(StoragePolicy policy) override;
  platform::Task<void> remove(std::string id, StoragePolicy policy) override;
  platform::Task<void> clear(StoragePolicy policy) override;
  // One transaction: the table emptied when replace is set, then every
  // record written; a failure leaves the table as it was. The rows are
  // encoded off the main thread. Every record goes to the policy's database
  // (a record whose metadata names another one is refused).
  platform::Task<void> saveRecords(std::vector<VelkiraEntityRecord> records, StoragePolicy policy,
                                   bool replace) override;

  // The contents of a table after every save, delete and clear through this driver.
  platform::Stream<std::vector<VelkiraJson>> changes(const std::string& tableName);

  // The settings database's file name, and an entity table's (the entity's metadata
  // first, then the policy, then the configuration, then the built-in names), each
  // with ".db" appended unless it already ends so.
  std::string settingsDatabaseName() const;
  std::string entityDatabaseName(const StoragePolicy& policy,
                                 const VelkiraJson* metadata = nullptr) const;
  static std::string withDbSuffix(const std::string& name);
  // The file a database name opens: under the databases folder (":memory:" as it is).
  std::string databasePath(const std::string& name);

 protected:
  platform::Task<void> saveRecord(VelkiraEntityRecord record) override;

 private:
  // The open (or opening) database of that name.
  platform::SqlDatabase database(const std::string& name);
  // Queues the creation statements of tableKey (when not yet run) and then the
  // statement, as one job.
  platform::Task<platform::SqlResult> run(std::string name, std::string tableKey,
                                          std::vector<std::string> creation,
                                          platform::SqlStatement statement);
  platform::Task<platform::SqlResult> runOnEntityTable(const std::string& name,
                                                       const std::string& table,
                                                       platform::SqlStatement statement);
  // Pushes the table's rows to its change stream, when it has one.
  platform::Task<void> notify(std::string name, std::string table);

  VelkiraDatabaseFactory* factory_ = nullptr;
  std::map<std::string, platform::SqlDatabase> databases_;
  std::set<std::string> ensuredTables_;
  std::map<std::string, std::unique_ptr<platform::Broadcast<std::vector<VelkiraJson>>>> streams_;
};
