#pragma once
// VelkiraStorage: the process-wide key-value store for settings.
//
// The whole settings table is loaded into memory once; every read answers from
// memory and every change is written through to the settings table. Before the
// framework's start-up (or with a configuration whose settings strategy is not
// SQLite) it works in memory only.
//
// - set/setJson/remove change memory before they return and queue the write at
//   once; their tasks complete when the write has finished or failed and never
//   fail. A failed write leaves memory changed (the rest of the run sees the new
//   value) and writes a debug line naming the key and the error, never the value.
// - setJson keeps the object's JSON text in memory and stores that text
//   JSON-encoded once more; loading decodes once and getJson a second time.
//   Stored data relies on this form.
// - A failed load is retried by the next read; concurrent first reads share one
//   load. A key set or removed while the load runs keeps this run's value, as the
//   table does (its write is queued after the load's query).
// - A load that fails is remembered (loadFailure) until one succeeds, so that
//   start-up can tell the operator which file could not be read. Nothing here
//   ever deletes or recreates the settings database: a file that is not a
//   database stays as it is, and every write to it fails.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/async/task.h"
#include "velkira/src/config/config_json.h"

class VelkiraStorage {
 public:
  // Loads the settings table once. Never fails.
  static platform::Task<void> ensureInitialized();

  // The value when it is a T (bool, std::string, an integer type, double, or
  // VelkiraJson for any value); null when absent or of another type.
  template <typename T>
  static platform::Task<std::optional<T>> get(std::string key) {
    co_await ensureInitialized();
    co_return valueAs<T>(key);
  }

  // The object last given to setJson for the key (or stored as an object); null when
  // absent, removed, or not a JSON object (a list, a number, invalid JSON text).
  static platform::Task<std::optional<VelkiraJson>> getJson(std::string key);

  template <typename T>
  static platform::Task<void> set(std::string key, T value) {
    return setValue(std::move(key), VelkiraJson(std::move(value)));
  }
  // Fails, before anything changes, when map is not a JSON object or holds text
  // that is not UTF-8.
  static platform::Task<void> setJson(std::string key, VelkiraJson map);
  // setJson that also tells whether the value reached the settings table: false
  // when the write failed (memory keeps the change all the same), true when it
  // was written or there is no table to write to (memory only). For callers that
  // may only drop something the old value still needs once the new one is safe.
  static platform::Task<bool> trySetJson(std::string key, VelkiraJson map);
  static platform::Task<void> remove(std::string key);

  // The settings database's file and why its table could not be read.
  struct LoadFailure {
    std::string database;
    std::string reason;
  };
  // The last load's failure, while no load has succeeded since; none before
  // the first load and without a SQLite settings table.
  static std::optional<LoadFailure> loadFailure();

  static bool isInitialized();
  // Forgets the in-memory map and the loaded state, for tests.
  static void resetForTesting();

 private:
  static platform::Task<void> setValue(std::string key, VelkiraJson value);
  static platform::Task<bool> setValueReporting(std::string key, VelkiraJson value);
  static const VelkiraJson* lookup(const std::string& key);

  template <typename T>
  static std::optional<T> valueAs(const std::string& key) {
    const VelkiraJson* v = lookup(key);
    if (!v) return std::nullopt;
    if constexpr (std::is_same_v<T, VelkiraJson>) {
      return *v;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (v->is_boolean()) return v->template get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (v->is_string()) return v->template get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
      if (v->is_number_integer()) return v->template get<T>();
    } else if constexpr (std::is_floating_point_v<T>) {
      if (v->is_number_float()) return v->template get<T>();
    } else {
      static_assert(sizeof(T) == 0, "VelkiraStorage::get: unsupported type");
    }
    return std::nullopt;
  }
};
