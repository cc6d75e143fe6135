#pragma once
// KeyValueStorageDriver: entity tables kept in the settings store. The key
// table + "_" + id holds an entity's JSON form; table + "_index" holds the list of
// the table's ids in the order of their first save.
#include <string>

#include "velkira/src/data/storage_driver.h"

class KeyValueStorageDriver : public IVelkiraStorageDriver {
 public:
  platform::Task<std::vector<VelkiraJson>> getAllJson(StoragePolicy policy) override;
  platform::Task<void> remove(std::string id, StoragePolicy policy) override;
  platform::Task<void> clear(StoragePolicy policy) override;

  static std::string itemKey(const std::string& table, const std::string& id) {
    return table + "_" + id;
  }
  static std::string indexKey(const std::string& table) { return table + "_index"; }

 protected:
  platform::Task<void> saveRecord(VelkiraEntityRecord record) override;
};
