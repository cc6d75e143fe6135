/*
 * Builds one strategy's configuration from a built-in row or a JSON object, and writes it back.
 * Both engines are read through StrategyEngineRef, which takes the kind from the fallback but no
 * settings. A strategy read from a document therefore has a database name only when that document
 * states one.
 */
#include "velkira/src/config/strategy_config.h"

#include "velkira/src/config/database_name.h"
#include "velkira/src/config/velkira_storage_config.h"

using namespace velkira_config;

std::optional<std::string> StrategyConfig::databaseName() const {
  const auto* name = valueOf(localEngine.settings, "databaseName");
  // Tests the type instead of calling asString, so a number or null gives no name rather than an
  // error.
  if (!name || !name->is_string()) return std::nullopt;
  return name->get<std::string>();
}

namespace {

StrategyConfig row(StorageDriverType local, const char* databaseName, RemoteSyncType remote,
                   std::optional<std::chrono::seconds> syncInterval) {
  StrategyConfig c;
  c.localEngine.engine = local;
  // A null databaseName leaves settings empty, and the engine is then written as a plain name such
  // as "inMemory".
  if (databaseName) c.localEngine.settings["databaseName"] = databaseName;
  c.remoteEngine.engine = remote;
  c.retentionDays = 30;
  c.syncInterval = syncInterval;
  return c;
}

}  // namespace

StrategyConfig StrategyConfig::builtInDefault(StorageStrategy strategy) {
  using D = StorageDriverType;
  using R = RemoteSyncType;
  switch (strategy) {
    case StorageStrategy::localFirst:
      return row(D::sqlite, "velkira_app.db", R::supabase, std::chrono::seconds(30));
    case StorageStrategy::remoteFirst:
      return row(D::sqlite, "velkira_app.db", R::supabase, std::nullopt);
    case StorageStrategy::localOnly:
      return row(D::sqlite, "velkira_app.db", R::none, std::nullopt);
    case StorageStrategy::remoteOnly:
      return row(D::inMemory, nullptr, R::supabase, std::nullopt);
    case StorageStrategy::forSettings:
      return row(D::sqlite, "velkira_settings.db", R::none, std::nullopt);
    case StorageStrategy::inMemory:
      return row(D::inMemory, nullptr, R::none, std::nullopt);
  }
  return row(D::inMemory, nullptr, R::none, std::nullopt);
}

StrategyConfig StrategyConfig::fromJson(const VelkiraJson& json) {
  return fromJson(json, builtInDefault(StorageStrategy::inMemory));
}

StrategyConfig StrategyConfig::fromJson(const VelkiraJson& json, const StrategyConfig& fallback) {
  StrategyConfig c;
  auto local = firstValue(json, {"localEngine", "localDriver"});
  // An absent engine is passed as JSON null, which keeps the fallback's kind and leaves settings
  // empty.
  c.localEngine = StrategyEngineRef<StorageDriverType>::fromJson(
      local ? *local.value : VelkiraJson(), &VelkiraStorageConfig::parseDriver,
      fallback.localEngine.engine);
  // settings can hold a name only when an engine was found above, so local.key is not null here.
  // The error path follows the key in use, for example localDriver.settings.databaseName.
  if (auto name = firstValue(c.localEngine.settings, {"databaseName"})) {
    // This name becomes part of a file path: only a plain file name may pass.
    std::string key = std::string(local.key) + ".settings.databaseName";
    checkConfiguredDatabaseName(asString(*name.value, key), key);
  }
  auto remote = firstValue(json, {"remoteEngine", "remoteDriver"});
  c.remoteEngine = StrategyEngineRef<RemoteSyncType>::fromJson(
      remote ? *remote.value : VelkiraJson(), &VelkiraStorageConfig::parseRemote,
      fallback.remoteEngine.engine);
  c.retentionDays = readInteger(json, {"retentionDays"}, fallback.retentionDays);
  // Both keys count seconds. Null counts as absent, so it keeps the fallback's interval and cannot
  // clear it.
  if (auto interval = firstValue(json, {"syncIntervalSeconds", "syncInterval"})) {
    c.syncInterval = std::chrono::seconds(asInteger(*interval.value, interval.key));
  } else {
    c.syncInterval = fallback.syncInterval;
  }
  return c;
}

VelkiraJson StrategyConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["localEngine"] = localEngine.toJson();
  // A remote engine of none and an unset interval are left out, so a later read takes them from
  // its fallback.
  if (remoteEngine.engine != RemoteSyncType::none) j["remoteEngine"] = remoteEngine.toJson();
  j["retentionDays"] = retentionDays;
  if (syncInterval) j["syncIntervalSeconds"] = static_cast<int64_t>(syncInterval->count());
  return j;
}
