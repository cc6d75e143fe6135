#pragma once
// The connection settings of every storage engine, under "storage.engines".
#include "velkira/src/config/config_json.h"
#include "velkira/src/config/rabbit_mq_engine_config.h"
#include "velkira/src/config/rest_api_engine_config.h"
#include "velkira/src/config/sqlite_engine_config.h"
#include "velkira/src/config/supabase_engine_config.h"

struct VelkiraStorageEnginesConfig {
  RabbitMqEngineConfig rabbitMq;
  RestApiEngineConfig restApi;
  SqliteEngineConfig sqlite;
  SupabaseEngineConfig supabase;

  // "rabbitMq" (also "rabbitmq"), "restApi" (also "rest"), "sqlite", "supabase",
  // each over the fallback's record.
  static VelkiraStorageEnginesConfig fromJson(const VelkiraJson& json);
  static VelkiraStorageEnginesConfig fromJson(const VelkiraJson& json,
                                              const VelkiraStorageEnginesConfig& fallback);
  VelkiraJson toJson() const;
};

inline VelkiraStorageEnginesConfig VelkiraStorageEnginesConfig::fromJson(const VelkiraJson& json) {
  return fromJson(json, VelkiraStorageEnginesConfig());
}
