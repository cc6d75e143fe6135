#pragma once
// IVelkiraStorageDriver: the storage-driver interface of the data layer (save,
// list, delete, clear), with its SQLite, in-memory and key-value drivers.
//
// Every operation takes what it needs of its arguments before it returns, so a
// caller may pass temporaries and need not keep anything alive while it waits.
// "delete" is a C++ keyword: the operation is called remove here.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "velkira/src/config/config_json.h"
#include "velkira/src/data/storage_policy.h"
#include "velkira/src/data/velkira_date_time.h"
#include "velkira/src/data/velkira_entity.h"

// What a driver takes of an entity it saves.
struct VelkiraEntityRecord {
  std::string id;
  VelkiraJson json;  // the entity's JSON form
  StoragePolicy policy;
  // A VelkiraModel's update time and metadata; none and an empty object otherwise.
  std::optional<VelkiraDateTime> updatedAt;
  VelkiraJson metadata = VelkiraJson::object();

  static VelkiraEntityRecord of(const VelkiraEntity& entity);
};

// One row of an entity table as it is stored: its id, and its JSON form unless
// what is stored there is not a JSON object.
struct VelkiraStoredRow {
  std::string id;
  std::optional<VelkiraJson> json;
};

class IVelkiraStorageDriver {
 public:
  virtual ~IVelkiraStorageDriver() = default;

  // Writes the entity into the table of its own policy.
  platform::Task<void> save(const VelkiraEntity& model);

  // Every entity of the policy's table, each converted with fromJson (whose error
  // fails the call).
  template <typename T>
  platform::Task<std::vector<T>> getAll(std::function<T(const VelkiraJson&)> fromJson,
                                        StoragePolicy policy) {
    return convertAll<T>(getAllJson(std::move(policy)), std::move(fromJson));
  }

  // The JSON forms of the policy's table, in the driver's order. A row that is
  // not a JSON object fails the call.
  virtual platform::Task<std::vector<VelkiraJson>> getAllJson(StoragePolicy policy) = 0;
  // Every row of the policy's table in the driver's order, those that are not a
  // JSON object included (without a JSON form), so that a caller can load the
  // others and leave those as they are. By default getAllJson's rows, each
  // with its "id" member as the id.
  virtual platform::Task<std::vector<VelkiraStoredRow>> getAllRows(StoragePolicy policy);
  // Deletes the row with that id (nothing when there is none).
  virtual platform::Task<void> remove(std::string id, StoragePolicy policy) = 0;
  // Deletes every row of the policy's table.
  virtual platform::Task<void> clear(StoragePolicy policy) = 0;
  // Writes every record into the policy's table, after emptying it when
  // replace is set. By default one operation after another; a driver that
  // can (SQLite) does it as one write, all of it or nothing.
  virtual platform::Task<void> saveRecords(std::vector<VelkiraEntityRecord> records,
                                           StoragePolicy policy, bool replace);

  template <typename T>
  static platform::Task<std::vector<T>> convertAll(platform::Task<std::vector<VelkiraJson>> rows,
                                                   std::function<T(const VelkiraJson&)> fromJson) {
    const std::vector<VelkiraJson> list = co_await rows;
    std::vector<T> out;
    out.reserve(list.size());
    for (const auto& json : list) out.push_back(fromJson(json));
    co_return out;
  }

 protected:
  virtual platform::Task<void> saveRecord(VelkiraEntityRecord record) = 0;
};
