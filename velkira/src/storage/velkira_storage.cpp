#include "velkira/src/storage/velkira_storage.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/debug.h"
#include "velkira/src/data/drivers/sqlite_storage_driver.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/data/velkira_framework_link.h"

namespace {

struct StoreState {
  std::unordered_map<std::string, VelkiraJson> values;
  bool initialized = false;
  bool loading = false;
  platform::Completer<void> load;  // the load in progress, while loading
  // Keys set or removed while the load runs. Their writes reach the table after the
  // load's query, so the table ends up with this run's value: memory keeps it too
  // instead of taking the loaded one.
  std::set<std::string> touchedDuringLoad;
  std::optional<VelkiraStorage::LoadFailure> loadFailure;
  // Bumped by a reset, so a load that began before it cannot mark the new state.
  unsigned generation = 0;
};

StoreState& state() {
  static StoreState s;
  return s;
}

// The settings table's driver: none before the framework's start-up or when the
// settings strategy's local engine is not SQLite. Throws when the framework counts
// as initialised without a configuration.
std::shared_ptr<SqliteStorageDriver> resolveDriver() {
  if (!VelkiraFrameworkLink::isInitialized()) return nullptr;
  const auto& config = VelkiraFrameworkLink::storageConfig();
  if (config.getStrategy(StorageStrategy::forSettings).localEngine.engine !=
      StorageDriverType::sqlite) {
    return nullptr;
  }
  return std::dynamic_pointer_cast<SqliteStorageDriver>(
      VelkiraData::getDriver(StorageDriverType::sqlite));
}

// The operator's change stays in memory for this run; say which key could not be
// written and why. The value never appears: it may be anything the operator typed.
void reportWriteFailure(const char* operation, const std::string& key, std::exception_ptr error) {
  platform::debugPrint(std::string("VelkiraStorage ") + operation + " error (key: " + key +
                       "): " + platform::describeException(error));
}

// Completes with false when the write failed, true otherwise (also when there is
// no table to write to).
platform::Task<bool> writeThrough(std::string key, std::optional<VelkiraJson> value) {
  const char* operation = value ? "set" : "remove";
  std::exception_ptr error;
  try {
    auto driver = resolveDriver();
    if (!driver) co_return true;
    if (value) {
      co_await driver->setKeyValue(key, std::move(*value));
    } else {
      co_await driver->removeKeyValue(key);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) reportWriteFailure(operation, key, error);
  co_return !error;
}

platform::Task<void> ignoreOutcome(platform::Task<bool> write) {
  co_await write;
}

}  // namespace

std::optional<VelkiraStorage::LoadFailure> VelkiraStorage::loadFailure() {
  return state().loadFailure;
}

bool VelkiraStorage::isInitialized() {
  return state().initialized;
}

void VelkiraStorage::resetForTesting() {
  auto& s = state();
  const unsigned next = s.generation + 1;
  const bool loading = s.loading;
  platform::Completer<void> pending = s.load;
  s = StoreState{};
  s.generation = next;
  if (loading && !pending.isCompleted()) pending.complete();
}

platform::Task<void> VelkiraStorage::ensureInitialized() {
  auto& s = state();
  if (s.initialized) co_return;
  if (s.loading) {
    platform::Task<void> wait = s.load.task();
    co_await wait;
    co_return;
  }
  platform::Completer<void> done;
  s.loading = true;
  s.load = done;
  const unsigned generation = s.generation;
  std::shared_ptr<SqliteStorageDriver> driver;
  std::exception_ptr error;
  try {
    driver = resolveDriver();
    if (driver) {
      auto rows = co_await driver->getAllKeyValues();
      if (state().generation == generation) {
        for (auto& [key, value] : rows) {
          if (!state().touchedDuringLoad.contains(key)) state().values[key] = std::move(value);
        }
        state().initialized = true;
        state().loadFailure.reset();
      }
    }
  } catch (...) {
    // The map keeps what it had and the next read tries the load again.
    error = std::current_exception();
  }
  if (error && state().generation == generation) {
    std::string database;
    try {
      if (driver) database = driver->databasePath(driver->settingsDatabaseName());
    } catch (...) {
    }
    state().loadFailure = LoadFailure{std::move(database), platform::describeException(error)};
  }
  if (state().generation == generation) {
    state().loading = false;
    state().touchedDuringLoad.clear();
  }
  if (!done.isCompleted()) done.complete();
}

const VelkiraJson* VelkiraStorage::lookup(const std::string& key) {
  auto& values = state().values;
  auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}

platform::Task<std::optional<VelkiraJson>> VelkiraStorage::getJson(std::string key) {
  const auto value = co_await get<VelkiraJson>(key);
  if (!value) co_return std::nullopt;
  if (value->is_object()) co_return *value;
  if (value->is_string()) {
    VelkiraJson decoded = VelkiraJson::parse(value->get<std::string>(), nullptr, false);
    if (!decoded.is_discarded() && decoded.is_object()) co_return decoded;
  }
  co_return std::nullopt;
}

platform::Task<bool> VelkiraStorage::setValueReporting(std::string key, VelkiraJson value) {
  if (state().loading) state().touchedDuringLoad.insert(key);
  state().values[key] = value;
  return writeThrough(std::move(key), std::move(value));
}

platform::Task<void> VelkiraStorage::setValue(std::string key, VelkiraJson value) {
  return ignoreOutcome(setValueReporting(std::move(key), std::move(value)));
}

platform::Task<bool> VelkiraStorage::trySetJson(std::string key, VelkiraJson map) {
  if (!map.is_object()) {
    return platform::Task<bool>::failed(std::make_exception_ptr(std::invalid_argument(
        "VelkiraStorage setJson: the value of " + key + " is not an object")));
  }
  std::string text;
  try {
    text = map.dump();  // throws on text that is not UTF-8, before anything changes
  } catch (...) {
    return platform::Task<bool>::failed(std::current_exception());
  }
  return setValueReporting(std::move(key), VelkiraJson(std::move(text)));
}

platform::Task<void> VelkiraStorage::setJson(std::string key, VelkiraJson map) {
  return ignoreOutcome(trySetJson(std::move(key), std::move(map)));
}

platform::Task<void> VelkiraStorage::remove(std::string key) {
  if (state().loading) state().touchedDuringLoad.insert(key);
  state().values.erase(key);
  return ignoreOutcome(writeThrough(std::move(key), std::nullopt));
}
