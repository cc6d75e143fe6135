#pragma once
// One storage strategy's configuration: its local engine, its remote engine, the
// retention period and the synchronisation interval.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/remote_sync_type.h"
#include "velkira/src/config/storage_driver_type.h"
#include "velkira/src/config/storage_strategy.h"
#include "velkira/src/config/strategy_engine_ref.h"

struct StrategyConfig {
  StrategyEngineRef<StorageDriverType> localEngine;
  StrategyEngineRef<RemoteSyncType> remoteEngine;
  int64_t retentionDays = 30;
  std::optional<std::chrono::seconds> syncInterval;

  // The local engine's setting "databaseName" when it is a string.
  std::optional<std::string> databaseName() const;

  // The built-in row of a strategy, used for every strategy a configuration leaves out.
  static StrategyConfig builtInDefault(StorageStrategy strategy);

  // Reads a strategy object over fallback (by default the built-in inMemory row). A
  // "databaseName" setting of the local engine must be a permitted database name.
  static StrategyConfig fromJson(const VelkiraJson& json);
  static StrategyConfig fromJson(const VelkiraJson& json, const StrategyConfig& fallback);
  VelkiraJson toJson() const;
};
