/*
 * Keeps entity rows in a map of JSON objects, one per table name, and finishes each operation
 * before it returns, so the tasks handed back are already complete. Saving is the one operation
 * that creates a table; the others leave an unknown name alone.
 */
#include "velkira/src/data/drivers/in_memory_storage_driver.h"

platform::Task<void> InMemoryStorageDriver::saveRecord(VelkiraEntityRecord record) {
  auto& table = tables_[record.policy.tableName()];
  // A new name starts as a JSON null, made an object here before the id is used as a key.
  if (!table.is_object()) table = VelkiraJson::object();
  table[record.id] = std::move(record.json);  // a known id keeps its place
  return platform::Task<void>::ready();
}

platform::Task<std::vector<VelkiraJson>> InMemoryStorageDriver::getAllJson(StoragePolicy policy) {
  std::vector<VelkiraJson> rows;
  if (auto it = tables_.find(policy.tableName()); it != tables_.end()) {
    for (const auto& item : it->second.items()) rows.push_back(item.value());
  }
  return platform::Task<std::vector<VelkiraJson>>::ready(std::move(rows));
}

platform::Task<void> InMemoryStorageDriver::remove(std::string id, StoragePolicy policy) {
  if (auto it = tables_.find(policy.tableName()); it != tables_.end()) it->second.erase(id);
  return platform::Task<void>::ready();
}

platform::Task<void> InMemoryStorageDriver::clear(StoragePolicy policy) {
  if (auto it = tables_.find(policy.tableName()); it != tables_.end()) {
    it->second = VelkiraJson::object();
  }
  return platform::Task<void>::ready();
}
