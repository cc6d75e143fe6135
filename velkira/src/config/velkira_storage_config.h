#pragma once
// The "storage" section: a strategy per kind of data and the engines' settings.
//
// The settings store asks getStrategy(forSettings) for its engine; the SQLite driver
// takes database names from getEffectiveSqliteConfig; the data layer reads the
// strategy of each entity. A parsed configuration always holds all six strategies.
//
// The writers emit the engines' secrets as they are: never log or show toJson().
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/remote_sync_type.h"
#include "velkira/src/config/sqlite_engine_config.h"
#include "velkira/src/config/storage_driver_type.h"
#include "velkira/src/config/storage_strategy.h"
#include "velkira/src/config/strategy_config.h"
#include "velkira/src/config/velkira_storage_engines_config.h"

struct VelkiraStorageConfig {
  StorageStrategy defaultStrategy = StorageStrategy::localFirst;
  // Empty only in the compiled fallback, where getStrategy gives the built-in rows.
  std::map<StorageStrategy, StrategyConfig> strategies;
  VelkiraStorageEnginesConfig engines;
  std::optional<std::string> supabaseUrl;
  std::optional<std::string> supabaseAnonKey;
  std::chrono::seconds syncInterval{30};

  static VelkiraStorageConfig fromJson(const VelkiraJson& json);
  static VelkiraStorageConfig fromJson(const VelkiraJson& json,
                                       const VelkiraStorageConfig& fallback);
  VelkiraJson toJson() const;

  // The configured entry, or the strategy's built-in default when there is none.
  StrategyConfig getStrategy(StorageStrategy strategy) const;
  // The SQLite settings for a strategy: the engine's, with the strategy's local
  // engine settings merged over them (its "databaseName" wins).
  SqliteEngineConfig getEffectiveSqliteConfig(StorageStrategy strategy) const;

  // Name parsers: a value that is not a string, or names nothing, gives fallback.
  // Compared in lower case; the forms with an underscore are accepted ("local_only").
  static StorageStrategy parseStrategy(const VelkiraJson& value, StorageStrategy fallback);
  static StorageDriverType parseDriver(const VelkiraJson& value, StorageDriverType fallback);
  static RemoteSyncType parseRemote(const VelkiraJson& value, RemoteSyncType fallback);
};

inline VelkiraStorageConfig VelkiraStorageConfig::fromJson(const VelkiraJson& json) {
  return fromJson(json, VelkiraStorageConfig());
}
