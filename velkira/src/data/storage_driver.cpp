/*
 * Holds the behaviour that storage drivers share: save turns an entity into a record for the
 * driver's own saveRecord, and the default listing and bulk save are built from getAllJson, clear
 * and saveRecord.
 */
#include "velkira/src/data/storage_driver.h"

#include <exception>

#include "velkira/src/data/velkira_model.h"

VelkiraEntityRecord VelkiraEntityRecord::of(const VelkiraEntity& entity) {
  VelkiraEntityRecord r{entity.id(), entity.toJson(), entity.storagePolicy(), std::nullopt,
                        VelkiraJson::object()};
  if (const auto* model = dynamic_cast<const VelkiraModel*>(&entity)) {
    r.updatedAt = model->updatedAt();
    r.metadata = model->metadata();
  }
  return r;
}

platform::Task<void> IVelkiraStorageDriver::save(const VelkiraEntity& model) {
  std::optional<VelkiraEntityRecord> record;
  // An error thrown while the entity is read, for instance by toJson, comes back as a failed task,
  // so the caller meets it when awaiting and not at the call.
  try {
    record.emplace(VelkiraEntityRecord::of(model));
  } catch (...) {
    return platform::Task<void>::failed(std::current_exception());
  }
  return saveRecord(std::move(*record));
}

platform::Task<std::vector<VelkiraStoredRow>> IVelkiraStorageDriver::getAllRows(
    StoragePolicy policy) {
  const std::vector<VelkiraJson> list = co_await getAllJson(std::move(policy));
  std::vector<VelkiraStoredRow> rows;
  rows.reserve(list.size());
  for (const auto& json : list) {
    std::string id;
    // An "id" that is absent or not a string leaves the id empty; the row is still listed.
    if (auto it = json.find("id"); it != json.end() && it->is_string()) id = it->get<std::string>();
    rows.push_back({std::move(id), json});
  }
  co_return rows;
}

platform::Task<void> IVelkiraStorageDriver::saveRecords(std::vector<VelkiraEntityRecord> records,
                                                        StoragePolicy policy, bool replace) {
  // Clearing must finish before the first write, or it could delete new rows.
  if (replace) {
    auto clearing = clear(policy);
    co_await clearing;
  }
  for (auto& record : records) {
    auto saving = saveRecord(std::move(record));
    co_await saving;
  }
}
