// Names and text forms of the storage enumerations.
#include "velkira/src/config/remote_sync_type.h"
#include "velkira/src/config/storage_driver_type.h"
#include "velkira/src/config/storage_strategy.h"

// Returns a string literal, so the pointer stays valid for the whole run and needs no freeing. The
// switch has no default label, which lets a compiler warn when a new enumerator is left out.
const char* nameOf(StorageStrategy strategy) {
  switch (strategy) {
    case StorageStrategy::localFirst:
      return "localFirst";
    case StorageStrategy::remoteFirst:
      return "remoteFirst";
    case StorageStrategy::localOnly:
      return "localOnly";
    case StorageStrategy::remoteOnly:
      return "remoteOnly";
    case StorageStrategy::forSettings:
      return "forSettings";
    case StorageStrategy::inMemory:
      return "inMemory";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "localFirst";
}

std::string toString(StorageStrategy strategy) {
  return std::string("StorageStrategy.") + nameOf(strategy);
}

// The toJson of StrategyEngineRef writes these names into documents, as it does the driver names
// below, so a changed spelling changes the written configuration.
const char* nameOf(RemoteSyncType type) {
  switch (type) {
    case RemoteSyncType::none:
      return "none";
    case RemoteSyncType::supabase:
      return "supabase";
    case RemoteSyncType::firebase:
      return "firebase";
    case RemoteSyncType::restApi:
      return "restApi";
    case RemoteSyncType::rabbitMq:
      return "rabbitMq";
    case RemoteSyncType::custom:
      return "custom";
  }
  return "none";
}

std::string toString(RemoteSyncType type) {
  return std::string("RemoteSyncType.") + nameOf(type);
}

const char* nameOf(StorageDriverType type) {
  switch (type) {
    case StorageDriverType::isar:
      return "isar";
    case StorageDriverType::hive:
      return "hive";
    case StorageDriverType::inMemory:
      return "inMemory";
    case StorageDriverType::sqlite:
      return "sqlite";
    case StorageDriverType::keyValue:
      return "keyValue";
    case StorageDriverType::postgres:
      return "postgres";
    case StorageDriverType::rest:
      return "rest";
  }
  // A value outside the enumerators reads as inMemory, the same engine that
  // StrategyConfig::builtInDefault uses in that case.
  return "inMemory";
}

std::string toString(StorageDriverType type) {
  return std::string("StorageDriverType.") + nameOf(type);
}
