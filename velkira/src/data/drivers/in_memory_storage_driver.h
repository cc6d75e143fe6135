#pragma once
// InMemoryStorageDriver: tables that live for the run only. A table keeps its rows
// in the order of their first save.
#include <map>
#include <string>

#include "velkira/src/data/storage_driver.h"

class InMemoryStorageDriver : public IVelkiraStorageDriver {
 public:
  platform::Task<std::vector<VelkiraJson>> getAllJson(StoragePolicy policy) override;
  platform::Task<void> remove(std::string id, StoragePolicy policy) override;
  platform::Task<void> clear(StoragePolicy policy) override;

 protected:
  platform::Task<void> saveRecord(VelkiraEntityRecord record) override;

 private:
  // Table name to an object from id to JSON form (an ordered object keeps the order).
  std::map<std::string, VelkiraJson> tables_;
};
