/*
 * Works out where an entity is stored from its dynamic type name, its storage strategy and the
 * published configuration. Nothing is cached: strategyConfig is computed again at each call, and
 * the driver, retention and policy getters read from it, so a newly published configuration takes
 * effect at the next call.
 */
#include "velkira/src/data/velkira_model.h"

#include <typeinfo>

#include "velkira/src/config/database_name.h"
#include "velkira/src/data/velkira_argument_error.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/data/velkira_type_name.h"

// Metadata that is not an object, such as null or a list, is replaced by an empty object.
VelkiraModel::VelkiraModel(std::string id, std::optional<VelkiraDateTime> createdAt,
                           std::optional<VelkiraDateTime> updatedAt, VelkiraJson metadata)
    : id_(std::move(id)),
      createdAt_(createdAt ? *createdAt : VelkiraDateTime::now()),
      updatedAt_(updatedAt ? *updatedAt : VelkiraDateTime::now()),
      metadata_(metadata.is_object() ? std::move(metadata) : VelkiraJson::object()) {}

std::string VelkiraModel::entityTypeName() const {
  // typeid of a polymorphic object gives its dynamic type, so subclasses need no override. Inside
  // this class's constructor it would still name VelkiraModel.
  return velkiraTypeName(typeid(*this));
}

VelkiraStorageConfig VelkiraModel::effectiveStorageConfig() const {
  if (!VelkiraFrameworkLink::isInitialized()) return VelkiraStorageConfig();
  return VelkiraFrameworkLink::storageConfig(entityTypeName());
}

StrategyConfig VelkiraModel::strategyConfig() const {
  if (!VelkiraFrameworkLink::isInitialized())
    return StrategyConfig::builtInDefault(storageStrategy());
  return effectiveStorageConfig().getStrategy(storageStrategy());
}

StorageDriverType VelkiraModel::localDriver() const {
  return strategyConfig().localEngine.engine;
}

RemoteSyncType VelkiraModel::remoteDriver() const {
  return strategyConfig().remoteEngine.engine;
}

std::int64_t VelkiraModel::retentionDays() const {
  return strategyConfig().retentionDays;
}

std::optional<std::string> VelkiraModel::databaseName() const {
  if (auto it = metadata_.find("databaseName"); it != metadata_.end() && it->is_string()) {
    const auto name = it->get<std::string>();
    // A malformed name throws instead of falling back to the strategy's database, so storagePolicy
    // fails with it and no policy is built.
    if (!isValidDatabaseName(name)) {
      throw VelkiraArgumentError("databaseName", kInvalidDatabaseNameMessage, name);
    }
    return name;
  }
  return strategyConfig().databaseName();
}

StoragePolicy VelkiraModel::storagePolicy() const {
  const StrategyConfig strategy = strategyConfig();
  std::optional<std::string> name = databaseName();
  return StoragePolicy(storageStrategy(), strategy.localEngine.engine, strategy.remoteEngine.engine,
                       tableName(), strategy.retentionDays, std::move(name));
}

platform::Task<void> VelkiraModel::save() const {
  return VelkiraData::save(*this);
}
