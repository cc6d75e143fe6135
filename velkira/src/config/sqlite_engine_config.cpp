/*
 * Converts the SQLite settings between JSON and a record, filling gaps from the fallback and
 * refusing a configured database name that breaks the shared name rule.
 */
#include "velkira/src/config/sqlite_engine_config.h"

#include "velkira/src/config/database_name.h"

using namespace velkira_config;

SqliteEngineConfig SqliteEngineConfig::fromJson(const VelkiraJson& json,
                                                const SqliteEngineConfig& fallback) {
  SqliteEngineConfig c;
  // The found key is kept so that an error names the spelling the document used. A name taken from
  // the fallback is not checked again.
  auto name = firstValue(json, {"databaseName", "defaultDatabaseName"});
  if (name) {
    c.defaultDatabaseName = asString(*name.value, name.key);
    checkConfiguredDatabaseName(c.defaultDatabaseName, name.key);
  } else {
    c.defaultDatabaseName = fallback.defaultDatabaseName;
  }
  c.inMemory = readBool(json, {"inMemory"}, fallback.inMemory);
  c.foreignKeys = readBool(json, {"foreignKeys"}, fallback.foreignKeys);
  return c;
}

VelkiraJson SqliteEngineConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  // Written under the second key that fromJson tries, so a databaseName merged into this output
  // takes precedence.
  j["defaultDatabaseName"] = defaultDatabaseName;
  j["inMemory"] = inMemory;
  j["foreignKeys"] = foreignKeys;
  return j;
}

std::string SqliteEngineConfig::toString() const {
  return "SqliteEngineConfig(defaultDatabaseName: " + defaultDatabaseName +
         ", inMemory: " + (inMemory ? "true" : "false") +
         ", foreignKeys: " + (foreignKeys ? "true" : "false") + ")";
}
