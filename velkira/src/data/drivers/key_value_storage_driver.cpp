#include "velkira/src/data/drivers/key_value_storage_driver.h"

#include <algorithm>

#include "velkira/src/storage/velkira_storage.h"

namespace {

// The table's ids; an absent or ill-formed index is an empty list.
platform::Task<std::vector<std::string>> readIndex(std::string key) {
  const auto stored = co_await VelkiraStorage::get<VelkiraJson>(key);
  std::vector<std::string> ids;
  if (stored && stored->is_array()) {
    for (const auto& v : *stored) {
      if (v.is_string()) ids.push_back(v.get<std::string>());
    }
  }
  co_return ids;
}

VelkiraJson asJson(const std::vector<std::string>& ids) {
  VelkiraJson list = VelkiraJson::array();
  for (const auto& id : ids) list.push_back(id);
  return list;
}

}  // namespace

// The settings store changes memory at once and never fails, so each operation
// issues all of its writes before it waits for any: its last write is queued
// before the first one has finished, and none is lost when the run ends early.

platform::Task<void> KeyValueStorageDriver::saveRecord(VelkiraEntityRecord record) {
  const std::string table = record.policy.tableName();
  auto item = VelkiraStorage::set(itemKey(table, record.id), std::move(record.json));
  auto ids = co_await readIndex(indexKey(table));
  if (std::find(ids.begin(), ids.end(), record.id) == ids.end()) {
    ids.push_back(record.id);
    co_await VelkiraStorage::set(indexKey(table), asJson(ids));
  }
  co_await item;
}

platform::Task<std::vector<VelkiraJson>> KeyValueStorageDriver::getAllJson(StoragePolicy policy) {
  const std::string table = policy.tableName();
  const auto ids = co_await readIndex(indexKey(table));
  std::vector<VelkiraJson> rows;
  for (const auto& id : ids) {
    auto item = co_await VelkiraStorage::getJson(itemKey(table, id));
    if (item) rows.push_back(std::move(*item));
  }
  co_return rows;
}

platform::Task<void> KeyValueStorageDriver::remove(std::string id, StoragePolicy policy) {
  const std::string table = policy.tableName();
  auto item = VelkiraStorage::remove(itemKey(table, id));
  auto ids = co_await readIndex(indexKey(table));
  if (auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) {
    ids.erase(it);
    co_await VelkiraStorage::set(indexKey(table), asJson(ids));
  }
  co_await item;
}

platform::Task<void> KeyValueStorageDriver::clear(StoragePolicy policy) {
  const std::string table = policy.tableName();
  const auto ids = co_await readIndex(indexKey(table));
  std::vector<platform::Task<void>> removals;
  for (const auto& id : ids) removals.push_back(VelkiraStorage::remove(itemKey(table, id)));
  removals.push_back(VelkiraStorage::remove(indexKey(table)));
  for (auto& r : removals) co_await r;
}
