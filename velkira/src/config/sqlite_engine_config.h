#pragma once
// The SQLite engine's settings in the storage configuration. Only the database
// name is used; the driver always enables foreign keys and opens in-memory
// databases by its own rule.
#include <string>

#include "velkira/src/config/config_json.h"

struct SqliteEngineConfig {
  std::string defaultDatabaseName = "velkira_app.db";
  bool inMemory = false;
  bool foreignKeys = true;

  // The name is read from "databaseName", else "defaultDatabaseName", and must be a
  // permitted database name.
  static SqliteEngineConfig fromJson(const VelkiraJson& json);
  static SqliteEngineConfig fromJson(const VelkiraJson& json, const SqliteEngineConfig& fallback);
  VelkiraJson toJson() const;
  std::string toString() const;
};

inline SqliteEngineConfig SqliteEngineConfig::fromJson(const VelkiraJson& json) {
  return fromJson(json, SqliteEngineConfig());
}
