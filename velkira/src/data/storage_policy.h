#pragma once
// StoragePolicy: where an entity type's rows live: strategy, local and remote
// driver kinds, table, retention and database name. Repositories read, delete and
// clear with constant policies; an entity builds its own to be saved.
//
// The table name goes into SQL text (the database layer binds values, not names),
// so it must be a plain identifier; the database name becomes a file name in the
// data directory, so it must pass isValidDatabaseName. The constructor refuses
// anything else with std::invalid_argument.
#include <cstdint>
#include <optional>
#include <string>

#include "velkira/src/config/remote_sync_type.h"
#include "velkira/src/config/storage_driver_type.h"
#include "velkira/src/config/storage_strategy.h"

class StoragePolicy {
 public:
  StoragePolicy(StorageStrategy strategy, StorageDriverType localDriver,
                RemoteSyncType remoteDriver, std::string tableName, std::int64_t retentionDays = 30,
                std::optional<std::string> databaseName = std::nullopt);

  StorageStrategy strategy() const { return strategy_; }
  StorageDriverType localDriver() const { return localDriver_; }
  RemoteSyncType remoteDriver() const { return remoteDriver_; }
  const std::string& tableName() const { return tableName_; }
  std::int64_t retentionDays() const { return retentionDays_; }
  const std::optional<std::string>& databaseName() const { return databaseName_; }

  bool operator==(const StoragePolicy&) const = default;

  // A name that SQL text may carry: a letter or underscore, then letters, digits
  // and underscores (ASCII only).
  static bool isPlainIdentifier(const std::string& name);

 private:
  StorageStrategy strategy_;
  StorageDriverType localDriver_;
  RemoteSyncType remoteDriver_;
  std::string tableName_;
  std::int64_t retentionDays_;
  std::optional<std::string> databaseName_;
};
