/*
 * Routes each storage call to the driver that serves its policy and announces finished saves. One
 * registry, made on first use, holds the shared drivers and the event stream. A save picks its
 * driver, waits for the write and only then publishes, so a failed write announces nothing.
 * Listing, deleting and clearing pass straight to the driver and publish no event here.
 */
#include "velkira/src/data/velkira_data.h"

#include <map>
#include <optional>

#include "velkira/src/data/drivers/in_memory_storage_driver.h"
#include "velkira/src/data/drivers/key_value_storage_driver.h"
#include "velkira/src/data/drivers/sqlite_storage_driver.h"
#include "velkira/src/data/velkira_type_name.h"

namespace {

struct Registry {
  std::map<StorageDriverType, std::shared_ptr<IVelkiraStorageDriver>> drivers{
      {StorageDriverType::inMemory, std::make_shared<InMemoryStorageDriver>()},
      {StorageDriverType::keyValue, std::make_shared<KeyValueStorageDriver>()},
      {StorageDriverType::sqlite, std::make_shared<SqliteStorageDriver>()},
  };
  platform::Broadcast<PersistenceEvent> events;
};

std::unique_ptr<Registry>& registrySlot() {
  static std::unique_ptr<Registry> slot;
  return slot;
}

// Also builds a fresh registry after resetForTesting has emptied the slot, so a reference obtained
// before a reset must not be used after it.
Registry& registry() {
  auto& slot = registrySlot();
  if (!slot) slot = std::make_unique<Registry>();
  return *slot;
}

// Takes its arguments by value because the coroutine can outlive the call that started it, and
// they are needed once the write has ended.
platform::Task<void> finishSave(platform::Task<void> write, std::string id, std::string type,
                                StoragePolicy policy) {
  co_await write;
  const auto location = policy.localDriver() == StorageDriverType::inMemory
                            ? PersistenceLocation::memory
                            : PersistenceLocation::local;
  // Looked up after the wait, so the events go to the registry that exists when the write ends.
  auto& events = registry().events;
  events.add({id, type, PersistenceStage::savedLocal, location});
  if (policy.remoteDriver() != RemoteSyncType::none) {
    events.add({id, type, PersistenceStage::syncPending, location});
  }
}

}  // namespace

platform::Task<void> VelkiraData::save(const VelkiraEntity& model) {
  try {
    StoragePolicy policy = model.storagePolicy();
    auto driver = driverFor(policy);
    platform::Task<void> write = driver->save(model);
    // The entity is not used after this call returns; finishSave holds only the id, the name and
    // the policy. typeid on the reference gives the entity's actual class, not VelkiraEntity.
    return finishSave(std::move(write), model.id(), velkiraTypeName(typeid(model)),
                      std::move(policy));
  } catch (...) {
    return platform::Task<void>::failed(std::current_exception());
  }
}

platform::Task<std::vector<VelkiraJson>> VelkiraData::getAllJson(StoragePolicy policy) {
  auto driver = driverFor(policy);
  return driver->getAllJson(std::move(policy));
}

platform::Task<void> VelkiraData::remove(std::string id, StoragePolicy policy) {
  auto driver = driverFor(policy);
  return driver->remove(std::move(id), std::move(policy));
}

platform::Task<void> VelkiraData::clear(StoragePolicy policy) {
  auto driver = driverFor(policy);
  return driver->clear(std::move(policy));
}

platform::Task<void> VelkiraData::saveRecords(
    platform::Task<std::shared_ptr<std::vector<VelkiraEntityRecord>>> making, StoragePolicy policy,
    bool replace, std::string type) {
  // Holding the shared_ptr keeps the driver alive across both waits, even if the registry is reset
  // meanwhile.
  auto driver = driverFor(policy);
  std::shared_ptr<std::vector<VelkiraEntityRecord>> made = co_await making;
  std::vector<VelkiraEntityRecord> records = std::move(*made);
  made.reset();
  // The ids are copied first, because the records move into the driver while the events need the
  // ids after the write.
  std::vector<std::string> ids;
  ids.reserve(records.size());
  for (const auto& r : records) ids.push_back(r.id);
  auto writing = driver->saveRecords(std::move(records), policy, replace);
  co_await writing;
  const auto location = policy.localDriver() == StorageDriverType::inMemory
                            ? PersistenceLocation::memory
                            : PersistenceLocation::local;
  auto& events = registry().events;
  for (auto& id : ids) {
    events.add({id, type, PersistenceStage::savedLocal, location});
    if (policy.remoteDriver() != RemoteSyncType::none) {
      // The id may be moved only here, at its last use; the event above had to copy it.
      events.add({std::move(id), type, PersistenceStage::syncPending, location});
    }
  }
}

std::shared_ptr<IVelkiraStorageDriver> VelkiraData::getDriver(StorageDriverType type) {
  auto& drivers = registry().drivers;
  auto it = drivers.find(type);
  return it == drivers.end() ? nullptr : it->second;
}

std::shared_ptr<IVelkiraStorageDriver> VelkiraData::driverFor(const StoragePolicy& policy) {
  // getDriver gives null for a kind that has no registered driver, and the in-memory one then
  // takes over.
  if (auto d = getDriver(policy.localDriver())) return d;
  return getDriver(StorageDriverType::inMemory);
}

platform::Stream<PersistenceEvent> VelkiraData::events() {
  return registry().events.stream();
}

void VelkiraData::resetForTesting() {
  registrySlot().reset();
}
