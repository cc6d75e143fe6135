#pragma once
// VelkiraData: saves, lists, deletes and clears entities through the driver that
// each policy names (sqlite, inMemory or keyValue; any other kind is served by the
// in-memory driver), and publishes an event for every save.
//
// Every operation takes what it needs of its arguments before it returns. Driver
// errors reach the caller unchanged.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/background.h"
#include "platform/async/broadcast.h"
#include "platform/async/task.h"
#include "velkira/src/config/config_json.h"
#include "velkira/src/config/storage_driver_type.h"
#include "velkira/src/data/persistence_event.h"
#include "velkira/src/data/storage_driver.h"
#include "velkira/src/data/storage_policy.h"
#include "velkira/src/data/velkira_entity.h"
#include "velkira/src/data/velkira_type_name.h"

// What a tolerant listing found: the entities that could be read and the ids
// of the rows that could not.
template <typename T>
struct VelkiraReadableRows {
  std::vector<T> items;
  std::vector<std::string> unreadableIds;
};

class VelkiraData {
 public:
  // Saves through the driver of the entity's own policy, then publishes savedLocal
  // (and syncPending when the policy names a remote engine). The events carry the
  // entity's class name. An invalid metadata "databaseName" fails the save.
  static platform::Task<void> save(const VelkiraEntity& model);

  template <typename T>
  static platform::Task<std::vector<T>> getAll(std::function<T(const VelkiraJson&)> fromJson,
                                               StoragePolicy policy) {
    auto driver = driverFor(policy);
    return IVelkiraStorageDriver::convertAll<T>(driver->getAllJson(std::move(policy)),
                                                std::move(fromJson));
  }
  // The same, except that a row that is not a JSON object, or whose fromJson
  // throws, is left out (and left as it is) instead of failing the call; its id
  // is listed. Other errors (the table or its database cannot be read) still
  // fail the call.
  template <typename T>
  static platform::Task<VelkiraReadableRows<T>> getAllReadable(
      std::function<T(const VelkiraJson&)> fromJson, StoragePolicy policy) {
    auto driver = driverFor(policy);
    const std::vector<VelkiraStoredRow> rows = co_await driver->getAllRows(std::move(policy));
    VelkiraReadableRows<T> out;
    for (const auto& row : rows) {
      if (row.json) {
        try {
          out.items.push_back(fromJson(*row.json));
          continue;
        } catch (...) {
        }
      }
      out.unreadableIds.push_back(row.id);
    }
    co_return out;
  }
  // The JSON forms of the policy's table, for a caller that reads a large
  // table in place (through the finished task) instead of taking a copy.
  static platform::Task<std::vector<VelkiraJson>> getAllJson(StoragePolicy policy);
  static platform::Task<void> remove(std::string id, StoragePolicy policy);
  static platform::Task<void> clear(StoragePolicy policy);
  // Saves every model into the policy's table as one write, after emptying
  // the table when replace is set (an import of thousands of rows): with the
  // SQLite driver all of it or nothing. The models are read off the main
  // thread, so nothing may change them until the task completes. Publishes
  // savedLocal for each model once the write has succeeded.
  template <typename T>
  static platform::Task<void> saveAll(std::shared_ptr<const std::vector<T>> models,
                                      StoragePolicy policy, bool replace) {
    using Records = std::shared_ptr<std::vector<VelkiraEntityRecord>>;
    auto making = platform::runInBackground<Records>([models] {
      auto records = std::make_shared<std::vector<VelkiraEntityRecord>>();
      records->reserve(models->size());
      for (const T& model : *models) records->push_back(VelkiraEntityRecord::of(model));
      return records;
    });
    return saveRecords(std::move(making), std::move(policy), replace, velkiraTypeName(typeid(T)));
  }

  // The registered driver of a kind; nullptr for the kinds without one.
  static std::shared_ptr<IVelkiraStorageDriver> getDriver(StorageDriverType type);
  // The driver that serves a policy.
  static std::shared_ptr<IVelkiraStorageDriver> driverFor(const StoragePolicy& policy);

  static platform::Stream<PersistenceEvent> events();

  // A new registry (new drivers with empty caches) and event stream, for tests.
  static void resetForTesting();

 private:
  static platform::Task<void> saveRecords(
      platform::Task<std::shared_ptr<std::vector<VelkiraEntityRecord>>> making,
      StoragePolicy policy, bool replace, std::string type);
};
