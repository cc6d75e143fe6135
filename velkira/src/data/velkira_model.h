#pragma once
// VelkiraModel: the base of stored entities. An entity type names its table and
// its storage strategy and converts itself to JSON; the model derives the storage
// policy from the configuration (the built-in defaults before the framework's
// start-up) every time it is asked.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "velkira/src/config/config_json.h"
#include "velkira/src/config/remote_sync_type.h"
#include "velkira/src/config/storage_driver_type.h"
#include "velkira/src/config/storage_strategy.h"
#include "velkira/src/config/strategy_config.h"
#include "velkira/src/config/velkira_storage_config.h"
#include "velkira/src/data/storage_policy.h"
#include "velkira/src/data/velkira_date_time.h"
#include "velkira/src/data/velkira_entity.h"

enum class SyncScope { syncable };

class VelkiraModel : public VelkiraEntity {
 public:
  static constexpr const char* kInvalidDatabaseNameMessage =
      "Invalid database name format. Only alphanumeric characters, underscores, and an "
      "optional extension are allowed.";

  const std::string& id() const override { return id_; }
  const VelkiraDateTime& createdAt() const { return createdAt_; }
  const VelkiraDateTime& updatedAt() const { return updatedAt_; }
  SyncScope syncScope() const { return SyncScope::syncable; }
  // A JSON object; empty for every entity of this system. Its "databaseName" would
  // send the entity to another database.
  const VelkiraJson& metadata() const { return metadata_; }

  virtual std::string tableName() const = 0;
  virtual StorageStrategy storageStrategy() const = 0;

  // The entity type's class name, as the storage configuration is asked for it.
  std::string entityTypeName() const;
  VelkiraStorageConfig effectiveStorageConfig() const;
  StrategyConfig strategyConfig() const;
  StorageDriverType localDriver() const;
  RemoteSyncType remoteDriver() const;
  std::int64_t retentionDays() const;
  // The metadata's "databaseName" when it is a string (which must match
  // ^[a-zA-Z0-9_]+(\.[a-zA-Z0-9_]+)?$, else VelkiraArgumentError with
  // kInvalidDatabaseNameMessage), else the strategy's database name, which may be
  // absent.
  std::optional<std::string> databaseName() const;
  StoragePolicy storagePolicy() const override;

  // VelkiraData::save of this entity.
  platform::Task<void> save() const;

 protected:
  // An absent time is the current local time, each taken separately.
  explicit VelkiraModel(std::string id, std::optional<VelkiraDateTime> createdAt = std::nullopt,
                        std::optional<VelkiraDateTime> updatedAt = std::nullopt,
                        VelkiraJson metadata = VelkiraJson::object());
  VelkiraModel(const VelkiraModel&) = default;
  VelkiraModel& operator=(const VelkiraModel&) = default;

 private:
  std::string id_;
  VelkiraDateTime createdAt_;
  VelkiraDateTime updatedAt_;
  VelkiraJson metadata_;
};
