/*
 * Turns key-value and entity operations into SQL jobs for the worker and decodes what comes back.
 * An operation settles on a database name and a table, then passes its statement to run, which
 * opens the database when needed and puts the creation statements in front on first use;
 * saveRecords talks to the database itself to get a transaction. Writes are awaited through
 * booked, and those to entity tables then feed the table's change stream. The maps of databases,
 * ensured tables and streams have no lock, so the background lambdas stay away from them.
 */
#include "velkira/src/data/drivers/sqlite_storage_driver.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/async/background.h"
#include "velkira/src/data/drivers/sqlite/sqlite_factory_io.h"
#include "velkira/src/data/velkira_date_time.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/storage/velkira_write_health.h"

using platform::SqlDatabase;
using platform::SqlResult;
using platform::SqlStatement;
using platform::SqlValue;

namespace {

// The primary key on key is what lets INSERT OR REPLACE overwrite a setting instead of adding a
// second row.
constexpr const char* kCreateSettingsTable =
    "CREATE TABLE IF NOT EXISTS velkira_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, "
    "updated_at TEXT NOT NULL)";

std::vector<std::string> settingsTableCreation() {
  return {kCreateSettingsTable};
}

// The ensured-tables entry of the settings table of a database.
std::string settingsTableKey(const std::string& name) {
  // For app.db this gives app.db_velkira_settings_kv, while an entity table called
  // velkira_settings would be entered as app.db_velkira_settings, so the two layouts don't pass
  // for each other. The database name has to come first, because database() drops entries by that
  // prefix.
  return name + "_" + SqliteStorageDriver::kSettingsTable + "_kv";
}

// The table name is joined into the text because SQLite can't bind identifiers, so it must already
// be a plain one. The index matches the ORDER BY updated_at DESC of the listings.
std::vector<std::string> entityTableCreation(const std::string& table) {
  return {
      "CREATE TABLE IF NOT EXISTS " + table +
          " (id TEXT PRIMARY KEY, data TEXT NOT NULL, updated_at TEXT NOT NULL)",
      "CREATE INDEX IF NOT EXISTS idx_" + table + "_updated ON " + table + " (updated_at DESC)"};
}

// A file name that stays inside the databases folder: name characters and dots,
// not starting with a dot (so neither ".." nor a hidden file).
bool isSafeFileName(const std::string& name) {
  // The empty test has to come first, as front() needs a character. "app.db" passes; "../app.db",
  // "data/app.db" and "my-app.db" do not, since slashes and hyphens are outside the permitted set.
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Gives any column value as text: the integer 42 becomes "42", and a double takes its JSON
// spelling. What is left becomes "null", which decodeObject parses as a JSON null and so turns
// down.
std::string textOf(const SqlValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&v)) return VelkiraJson(*d).dump();
  return "null";
}

// A stored value: its JSON when it is JSON, else the raw text.
VelkiraJson decodeStoredValue(const SqlValue& v) {
  // Null and numbers are dealt with first, since std::get below throws unless a string is held.
  // The text true comes back as a boolean and "dark" in quotes as the string dark; a bare dark is
  // not JSON and comes back as it stands.
  if (std::holds_alternative<std::nullptr_t>(v)) return nullptr;
  if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  const auto& text = std::get<std::string>(v);
  VelkiraJson parsed = VelkiraJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return text;
  return parsed;
}

// A stored data text as a JSON object; none when it is not one.
std::optional<VelkiraJson> decodeObject(const SqlValue& v) {
  // A text is parsed where it lies (a table's rows can be megabytes).
  const auto* text = std::get_if<std::string>(&v);
  // With exceptions off, a malformed text yields a discarded value instead of throwing. Texts such
  // as [1] or 7 parse well but are still turned down for not being objects.
  VelkiraJson j = text ? VelkiraJson::parse(*text, nullptr, false)
                       : VelkiraJson::parse(textOf(v), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// Expects data as the first selected column. A single row without an object fails the whole
// listing, whereas getAllRows keeps such a row and leaves its JSON form empty.
std::vector<VelkiraJson> decodeRows(const SqlResult& result, const std::string& table) {
  std::vector<VelkiraJson> out;
  out.reserve(result.rows.size());
  for (const auto& row : result.rows) {
    std::optional<VelkiraJson> j = decodeObject(row.at(0));
    if (!j) {
      throw std::runtime_error("SqliteStorageDriver: a row of " + table +
                               " does not hold a JSON object");
    }
    out.push_back(std::move(*j));
  }
  return out;
}

// From this many rows on, a listing is parsed off the main thread: tens of
// thousands of JSON texts would hold the main loop up for a noticeable time.
constexpr std::size_t kRowsParsedAside = 500;

// A result of 499 rows is decoded right here, one of 500 goes to the background. Both ways use
// decodeRows, so a bad row is treated alike whatever the size.
platform::Task<std::vector<VelkiraJson>> decodeRowsAside(SqlResult result, std::string table) {
  if (result.rows.size() < kRowsParsedAside) co_return decodeRows(result, table);
  auto shared = std::make_shared<SqlResult>(std::move(result));
  using Rows = std::shared_ptr<std::vector<VelkiraJson>>;
  // The lambda captures a shared pointer and a copy of the table name, so it needs nothing from
  // this coroutine's frame, and copying the lambda would not copy the rows.
  auto decoding = platform::runInBackground<Rows>([shared, table] {
    auto rows = std::make_shared<std::vector<VelkiraJson>>(decodeRows(*shared, table));
    shared->rows.clear();  // the texts are let go of here too
    return rows;
  });
  Rows rows = co_await decoding;
  co_return std::move(*rows);
}

// Awaits one write and books its outcome with the data folder's health, then
// passes its error on unchanged.
platform::Task<void> booked(std::string database, std::string table,
                            platform::Task<SqlResult> write) {
  // Stays null when the write succeeds. The report is made either way, so successes are booked as
  // well as failures, and it comes before the rethrow, which would otherwise skip it.
  std::exception_ptr error;
  try {
    co_await write;
  } catch (...) {
    error = std::current_exception();
  }
  VelkiraWriteHealth::report(database, table, error);
  if (error) std::rethrow_exception(error);
}

}  // namespace

SqliteStorageDriver::~SqliteStorageDriver() {
  // A destructor can't await, so the closes are detached. Operations hold a shared pointer to the
  // driver while they run, so when it is shared-owned this does not start in the middle of one.
  for (auto& [name, db] : databases_) {
    if (db.usable()) platform::detach(db.close());
  }
}

VelkiraDatabaseFactory& SqliteStorageDriver::factory() {
  if (!factory_) factory_ = &getVelkiraDatabaseFactory();
  return *factory_;
}

std::string SqliteStorageDriver::withDbSuffix(const std::string& name) {
  // "notes" becomes "notes.db" and "notes.db" stays as it is. The test is case-sensitive, so
  // "notes.DB" becomes "notes.DB.db".
  if (name.size() >= 3 && name.compare(name.size() - 3, 3, ".db") == 0) return name;
  return name + ".db";
}

std::string SqliteStorageDriver::settingsDatabaseName() const {
  // The name is worked out afresh on each call, so it can change from the built-in one to the
  // configured one once the framework is initialised.
  if (!VelkiraFrameworkLink::isInitialized()) return "velkira_settings.db";
  const std::string configured = VelkiraFrameworkLink::storageConfig()
                                     .getEffectiveSqliteConfig(StorageStrategy::forSettings)
                                     .defaultDatabaseName;
  if (!configured.empty()) return withDbSuffix(configured);
  return "velkira_settings.db";
}

std::string SqliteStorageDriver::entityDatabaseName(const StoragePolicy& policy,
                                                    const VelkiraJson* metadata) const {
  // Metadata of {"databaseName": "archive"} gives archive.db whatever the policy says; an empty or
  // non-string entry falls through to the policy. saveRecord passes the record's metadata, while
  // the listings, remove and clear pass none and go by the policy.
  if (metadata && metadata->is_object()) {
    if (auto it = metadata->find("databaseName");
        it != metadata->end() && it->is_string() && !it->get<std::string>().empty()) {
      return withDbSuffix(it->get<std::string>());
    }
  }
  if (policy.databaseName() && !policy.databaseName()->empty()) {
    return withDbSuffix(*policy.databaseName());
  }
  if (VelkiraFrameworkLink::isInitialized()) {
    const std::string configured = VelkiraFrameworkLink::storageConfig()
                                       .getEffectiveSqliteConfig(policy.strategy())
                                       .defaultDatabaseName;
    if (!configured.empty()) return withDbSuffix(configured);
  }
  return policy.strategy() == StorageStrategy::forSettings ? "velkira_settings.db"
                                                           : "velkira_app.db";
}

std::string SqliteStorageDriver::databasePath(const std::string& name) {
  // With the folder data, app.db opens data/app.db. An empty folder or "/" leaves the bare name.
  if (name == ":memory:") return name;
  const std::string dir = factory().getDatabasesPath();
  if (!dir.empty() && dir != "/") return dir + "/" + name;
  return name;
}

SqlDatabase SqliteStorageDriver::database(const std::string& name) {
  // The handle is returned by value, and one that is no longer usable is replaced below under the
  // same name.
  if (auto it = databases_.find(name); it != databases_.end() && it->second.usable()) {
    return it->second;
  }
  // Checked before the name becomes part of a path. Names found in the map passed this test when
  // they were first opened.
  if (name != ":memory:" && !isSafeFileName(name)) {
    throw std::invalid_argument("SqliteStorageDriver: \"" + name +
                                "\" is not a permitted database file name");
  }
  std::string path = databasePath(name);
  // A new connection: its tables have to be ensured again.
  const std::string prefix = name + "_";
  // Entries are prefixed with the database name, so app.db drops those starting with app.db_.
  // Dropping one too many costs only a repeat of statements that say IF NOT EXISTS; keeping a
  // stale one would let a statement run against a missing table.
  std::erase_if(ensuredTables_, [&](const std::string& k) { return k.starts_with(prefix); });
  platform::SqlOpenOptions options;
  options.version = kSchemaVersion;
  // SQLite holds this setting per connection, so it goes along with each open.
  options.configure = {"PRAGMA foreign_keys = ON"};
  SqlDatabase db = factory().openDatabase(std::move(path), std::move(options));
  databases_[name] = db;
  return db;
}

platform::Task<SqlResult> SqliteStorageDriver::run(std::string name, std::string tableKey,
                                                   std::vector<std::string> creation,
                                                   SqlStatement statement) {
  // Keeps the driver alive while the coroutine is suspended, because the members are used again
  // afterwards. The pointer is empty when no shared_ptr owns the driver; the owner must then
  // outlive the operation.
  auto keep = weak_from_this().lock();
  SqlDatabase db = database(name);
  std::vector<SqlStatement> job;
  // The entry is made before the job has run, so a second operation started meanwhile sends only
  // its own statement, queued behind the creation. The first call on a table sends its creation
  // statements plus its own, later calls just one.
  const bool creating = ensuredTables_.insert(tableKey).second;
  if (creating) {
    for (auto& sql : creation) job.push_back({std::move(sql), {}});
  }
  job.push_back(std::move(statement));
  try {
    // Taken, not copied: a listing of a large table is megabytes of text.
    auto executing = db.executeAll(std::move(job));
    co_await platform::settled(executing);
    co_return executing.take();
  } catch (...) {
    // Only the call that added the entry takes it back, so the next operation tries the creation
    // again.
    if (creating) ensuredTables_.erase(tableKey);
    throw;
  }
}

platform::Task<SqlResult> SqliteStorageDriver::runOnEntityTable(const std::string& name,
                                                                const std::string& table,
                                                                SqlStatement statement) {
  // saveRecords builds the same key, name + "_" + table, by hand; the two must stay equal, or each
  // would ensure the table separately.
  return run(name, name + "_" + table, entityTableCreation(table), std::move(statement));
}

platform::Task<std::map<std::string, VelkiraJson>> SqliteStorageDriver::getAllKeyValues() {
  auto keep = weak_from_this().lock();
  const std::string name = settingsDatabaseName();
  // Statements are built before co_await: GCC 12 miscompiles string literals inside
  // an awaited expression's braced initialisers.
  SqlStatement select{std::string("SELECT key, value FROM velkira_settings"), {}};
  const SqlResult result =
      co_await run(name, settingsTableKey(name), settingsTableCreation(), std::move(select));
  std::map<std::string, VelkiraJson> values;
  for (const auto& row : result.rows) values[textOf(row.at(0))] = decodeStoredValue(row.at(1));
  co_return values;
}

platform::Task<void> SqliteStorageDriver::setKeyValue(std::string key, VelkiraJson value) {
  auto keep = weak_from_this().lock();
  // Encoded before anything is queued, so a value that can't be encoded leaves the database
  // untouched and is not booked as a failed write.
  const std::string encoded = value.dump();  // throws on text that is not UTF-8
  const std::string name = settingsDatabaseName();
  SqlStatement insert{
      std::string(
          "INSERT OR REPLACE INTO velkira_settings (key, value, updated_at) VALUES (?, ?, ?)"),
      {std::move(key), encoded, VelkiraDateTime::now().toIso8601String()}};
  auto writing =
      booked(name, kSettingsTable,
             run(name, settingsTableKey(name), settingsTableCreation(), std::move(insert)));
  co_await writing;
}

platform::Task<void> SqliteStorageDriver::removeKeyValue(std::string key) {
  auto keep = weak_from_this().lock();
  const std::string name = settingsDatabaseName();
  // A key without a row deletes nothing and still succeeds. Going through run also creates the
  // table first, so a removal works on a new database.
  SqlStatement del{std::string("DELETE FROM velkira_settings WHERE key = ?"), {std::move(key)}};
  auto writing = booked(name, kSettingsTable,
                        run(name, settingsTableKey(name), settingsTableCreation(), std::move(del)));
  co_await writing;
}

platform::Task<void> SqliteStorageDriver::saveRecord(VelkiraEntityRecord record) {
  auto keep = weak_from_this().lock();
  if (!record.json.is_object()) {
    // A row that is not an object would make every later listing of the table fail.
    throw std::invalid_argument("SqliteStorageDriver: the JSON form of " + record.id +
                                " is not an object");
  }
  const std::string name = entityDatabaseName(record.policy, &record.metadata);
  const std::string table = record.policy.tableName();
  const std::string data = record.json.dump();  // throws on text that is not UTF-8
  // The record's own time, when it has one, decides its place in the listings; otherwise it counts
  // as updated now. Saving a known id replaces its row, time included.
  const auto updated = record.updatedAt ? *record.updatedAt : VelkiraDateTime::now();
  SqlStatement insert{
      "INSERT OR REPLACE INTO " + table + " (id, data, updated_at) VALUES (?, ?, ?)",
      {record.id, data, updated.toIso8601String()}};
  auto writing = booked(name, table, runOnEntityTable(name, table, std::move(insert)));
  co_await writing;
  // The row is already stored at this point, so an error from reading the table back reaches the
  // caller even though the save itself took effect.
  co_await notify(name, table);
}

platform::Task<std::vector<VelkiraJson>> SqliteStorageDriver::getAllJson(StoragePolicy policy) {
  auto keep = weak_from_this().lock();
  const std::string name = entityDatabaseName(policy);
  const std::string table = policy.tableName();
  SqlStatement select{"SELECT data FROM " + table + " ORDER BY updated_at DESC", {}};
  auto selecting = runOnEntityTable(name, table, std::move(select));
  co_await platform::settled(selecting);
  // The result is moved on to the decoder, which takes it by value, so the row texts are not
  // duplicated.
  auto decoding = decodeRowsAside(selecting.take(), table);
  co_await platform::settled(decoding);
  co_return decoding.take();
}

platform::Task<std::vector<VelkiraStoredRow>> SqliteStorageDriver::getAllRows(
    StoragePolicy policy) {
  auto keep = weak_from_this().lock();
  const std::string name = entityDatabaseName(policy);
  const std::string table = policy.tableName();
  SqlStatement select{"SELECT id, data FROM " + table + " ORDER BY updated_at DESC", {}};
  const SqlResult result = co_await runOnEntityTable(name, table, std::move(select));
  std::vector<VelkiraStoredRow> rows;
  rows.reserve(result.rows.size());
  // Decoded on the calling thread whatever the number of rows, unlike getAllJson. The order of the
  // columns in the SELECT must match the two indexes.
  for (const auto& row : result.rows) rows.push_back({textOf(row.at(0)), decodeObject(row.at(1))});
  co_return rows;
}

platform::Task<void> SqliteStorageDriver::remove(std::string id, StoragePolicy policy) {
  auto keep = weak_from_this().lock();
  const std::string name = entityDatabaseName(policy);
  const std::string table = policy.tableName();
  // An unknown id deletes nothing, yet the change stream still gets the table's current rows.
  SqlStatement del{"DELETE FROM " + table + " WHERE id = ?", {std::move(id)}};
  auto writing = booked(name, table, runOnEntityTable(name, table, std::move(del)));
  co_await writing;
  co_await notify(name, table);
}

platform::Task<void> SqliteStorageDriver::clear(StoragePolicy policy) {
  auto keep = weak_from_this().lock();
  const std::string name = entityDatabaseName(policy);
  const std::string table = policy.tableName();
  SqlStatement del{"DELETE FROM " + table, {}};
  auto writing = booked(name, table, runOnEntityTable(name, table, std::move(del)));
  co_await writing;
  // The table is known to be empty, so an empty list is sent without reading it back.
  if (auto it = streams_.find(table); it != streams_.end()) it->second->add({});
}

platform::Task<void> SqliteStorageDriver::saveRecords(std::vector<VelkiraEntityRecord> records,
                                                      StoragePolicy policy, bool replace) {
  auto keep = weak_from_this().lock();
  const std::string name = entityDatabaseName(policy);
  const std::string table = policy.tableName();
  // Runs over the whole batch before anything is encoded or queued. With a policy for app.db, one
  // record whose metadata names archive refuses all of them.
  for (const auto& record : records) {
    if (entityDatabaseName(policy, &record.metadata) != name) {
      throw std::invalid_argument("SqliteStorageDriver: " + record.id +
                                  " belongs to another database than " + name);
    }
  }
  // Encoding tens of thousands of rows would hold the main loop up.
  auto shared = std::make_shared<std::vector<VelkiraEntityRecord>>(std::move(records));
  // Read once, so the records without a time of their own share a single one.
  const VelkiraDateTime now = VelkiraDateTime::now();
  using Statements = std::shared_ptr<std::vector<SqlStatement>>;
  auto encoding = platform::runInBackground<Statements>([shared, table, replace, now] {
    auto out = std::make_shared<std::vector<SqlStatement>>();
    std::vector<SqlStatement>& statements = *out;
    statements.reserve(shared->size() + 1);
    // The DELETE has to be first in the list; after the inserts it would remove the rows just
    // written.
    if (replace) statements.push_back({"DELETE FROM " + table, {}});
    const std::string insert =
        "INSERT OR REPLACE INTO " + table + " (id, data, updated_at) VALUES (?, ?, ?)";
    for (auto& record : *shared) {
      // Throws while the statements are still being built, so a bad record stops the batch before
      // the database is touched.
      if (!record.json.is_object()) {
        throw std::invalid_argument("SqliteStorageDriver: the JSON form of " + record.id +
                                    " is not an object");
      }
      const auto updated = record.updatedAt ? *record.updatedAt : now;
      statements.push_back({insert, {record.id, record.json.dump(), updated.toIso8601String()}});
      record.json = VelkiraJson();  // let go of here, not on the main thread
    }
    return out;
  });
  Statements encoded = co_await encoding;
  std::vector<SqlStatement> statements = std::move(*encoded);
  shared.reset();
  // Without replace, an empty batch ends here. With replace the list still holds the DELETE, so an
  // empty batch goes on and empties the table.
  if (statements.empty()) co_return;
  // The creation statements, the first time the table is used, run before
  // the transaction, as their own job.
  SqlDatabase db = database(name);
  const std::string tableKey = name + "_" + table;
  // Follows the same scheme as run: the entry is made before the job is queued and taken back if
  // the creation fails.
  if (ensuredTables_.insert(tableKey).second) {
    std::vector<SqlStatement> creation;
    for (auto& sql : entityTableCreation(table)) creation.push_back({std::move(sql), {}});
    try {
      auto creating = db.executeAll(std::move(creation));
      co_await creating;
    } catch (...) {
      ensuredTables_.erase(tableKey);
      throw;
    }
  }
  auto writing = booked(name, table, db.executeInTransaction(std::move(statements)));
  co_await writing;
  if (replace) {
    // With replace, listeners get an empty list first and then, from notify, the rows now in the
    // table.
    if (auto it = streams_.find(table); it != streams_.end()) it->second->add({});
  }
  auto notifying = notify(name, table);
  co_await notifying;
}

platform::Task<void> SqliteStorageDriver::notify(std::string name, std::string table) {
  auto keep = weak_from_this().lock();
  // Leaves before the query when nobody has asked for this table's changes, so such writes cost no
  // extra listing. Streams go by table name alone; name only says which database is read.
  if (streams_.find(table) == streams_.end()) co_return;
  SqlStatement select{"SELECT data FROM " + table + " ORDER BY updated_at DESC", {}};
  const SqlResult result = co_await runOnEntityTable(name, table, std::move(select));
  auto rows = decodeRows(result, table);
  // Looked up again after the wait rather than holding an iterator across it.
  if (auto it = streams_.find(table); it != streams_.end()) it->second->add(std::move(rows));
}

platform::Stream<std::vector<VelkiraJson>> SqliteStorageDriver::changes(
    const std::string& tableName) {
  // The first call for a table creates its broadcast, and later calls get a stream of the same
  // one. No listing is run here; rows are pushed by the writes.
  auto& slot = streams_[tableName];
  if (!slot) slot = std::make_unique<platform::Broadcast<std::vector<VelkiraJson>>>();
  return slot->stream();
}
