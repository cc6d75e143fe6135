/*
 * Parses the storage section, writes it back, and answers which settings apply to a strategy.
 * fromJson first fills a row for each strategy, then lays the file's rows over them, so later
 * lookups find an entry. getStrategy also serves records whose map is empty, by giving built-in
 * defaults, and both fromJson and getEffectiveSqliteConfig rely on it. The name parsers share
 * lowerName and never fail on an unknown name.
 */
#include "velkira/src/config/velkira_storage_config.h"

using namespace velkira_config;

namespace {

// Nullopt marks a value that is not a string; the parsers turn it into their fallback.
std::optional<std::string> lowerName(const VelkiraJson& value) {
  if (!value.is_string()) return std::nullopt;
  return lowerCase(value.get<std::string>());
}

}  // namespace

StorageStrategy VelkiraStorageConfig::parseStrategy(const VelkiraJson& value,
                                                    StorageStrategy fallback) {
  auto name = lowerName(value);
  if (!name) return fallback;
  using S = StorageStrategy;
  if (*name == "localfirst" || *name == "local_first") return S::localFirst;
  if (*name == "remotefirst" || *name == "remote_first") return S::remoteFirst;
  if (*name == "localonly" || *name == "local_only") return S::localOnly;
  if (*name == "remoteonly" || *name == "remote_only") return S::remoteOnly;
  // The short "settings" works as a strategy value only, not as a key under "strategies".
  if (*name == "forsettings" || *name == "for_settings" || *name == "settings")
    return S::forSettings;
  if (*name == "inmemory" || *name == "in_memory") return S::inMemory;
  return fallback;
}

StorageDriverType VelkiraStorageConfig::parseDriver(const VelkiraJson& value,
                                                    StorageDriverType fallback) {
  auto name = lowerName(value);
  if (!name) return fallback;
  using D = StorageDriverType;
  if (*name == "isar") return D::isar;
  if (*name == "hive") return D::hive;
  if (*name == "inmemory" || *name == "in_memory") return D::inMemory;
  if (*name == "sqlite") return D::sqlite;
  if (*name == "keyvalue" || *name == "key_value") return D::keyValue;
  if (*name == "postgres") return D::postgres;
  if (*name == "rest") return D::rest;
  return fallback;
}

RemoteSyncType VelkiraStorageConfig::parseRemote(const VelkiraJson& value,
                                                 RemoteSyncType fallback) {
  auto name = lowerName(value);
  if (!name) return fallback;
  using R = RemoteSyncType;
  if (*name == "none") return R::none;
  if (*name == "supabase") return R::supabase;
  if (*name == "firebase") return R::firebase;
  // Both spellings give restApi here, whereas parseDriver knows only "rest".
  if (*name == "rest" || *name == "restapi") return R::restApi;
  if (*name == "rabbitmq" || *name == "rabbit_mq") return R::rabbitMq;
  if (*name == "custom") return R::custom;
  return fallback;
}

VelkiraStorageConfig VelkiraStorageConfig::fromJson(const VelkiraJson& json,
                                                    const VelkiraStorageConfig& fallback) {
  VelkiraStorageConfig c;
  auto strategy = firstValue(json, {"defaultStrategy", "strategy"});
  // Only the first key found is parsed: if its text names nothing, the fallback applies and the
  // other key is not tried.
  c.defaultStrategy = strategy ? parseStrategy(*strategy.value, fallback.defaultStrategy)
                               : fallback.defaultStrategy;

  // Must run before the rows are parsed, because each row uses the entry already in the map as its
  // own fallback.
  for (StorageStrategy s : kStorageStrategies) c.strategies[s] = fallback.getStrategy(s);
  if (const auto* map = valueOf(json, "strategies"); map && map->is_object()) {
    for (const auto& [key, value] : map->items()) {
      // A row that is not an object is passed over, and the entry filled in above stays.
      if (!value.is_object()) continue;
      // Value names only ("forsettings" in any case); "for_settings" names nothing here.
      std::string wanted = lowerCase(key);
      for (StorageStrategy s : kStorageStrategies) {
        if (lowerCase(nameOf(s)) != wanted) continue;
        // The entry is both base and target; the new row is complete before it is assigned. Keys
        // that differ only in case, such as "localOnly" and "localonly", reach the same entry, the
        // later one laid over the earlier.
        c.strategies[s] = inSection(
            "strategies." + key, [&] { return StrategyConfig::fromJson(value, c.strategies[s]); });
        break;
      }
    }
  }

  if (auto interval = firstValue(json, {"syncIntervalSeconds", "syncInterval"})) {
    // The found key goes along to name the value in an error. {"syncInterval": 45} gives 45
    // seconds, which toJson writes as "syncIntervalSeconds".
    c.syncInterval = std::chrono::seconds(asInteger(*interval.value, interval.key));
  } else {
    c.syncInterval = fallback.syncInterval;
  }

  if (auto engines = firstValue(json, {"engines"})) {
    const VelkiraJson& section = asObject(*engines.value, "engines");
    c.engines = inSection("engines", [&] {
      return VelkiraStorageEnginesConfig::fromJson(section, fallback.engines);
    });
  } else {
    c.engines = fallback.engines;
  }

  c.supabaseUrl = readOptionalString(json, {"supabaseUrl"}, fallback.supabaseUrl);
  c.supabaseAnonKey = readOptionalString(json, {"supabaseAnonKey"}, fallback.supabaseAnonKey);
  return c;
}

VelkiraJson VelkiraStorageConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["defaultStrategy"] = nameOf(defaultStrategy);
  VelkiraJson map = VelkiraJson::object();
  for (const auto& [strategy, config] : strategies) map[nameOf(strategy)] = config.toJson();
  j["strategies"] = std::move(map);
  j["engines"] = engines.toJson();
  // An absent value is written as an explicit null, so the key is present either way.
  j["supabaseUrl"] = supabaseUrl ? VelkiraJson(*supabaseUrl) : VelkiraJson();
  j["supabaseAnonKey"] = supabaseAnonKey ? VelkiraJson(*supabaseAnonKey) : VelkiraJson();
  j["syncIntervalSeconds"] = static_cast<int64_t>(syncInterval.count());
  return j;
}

// Returns a copy, so changing the result does not alter this configuration.
StrategyConfig VelkiraStorageConfig::getStrategy(StorageStrategy strategy) const {
  auto it = strategies.find(strategy);
  return it != strategies.end() ? it->second : StrategyConfig::builtInDefault(strategy);
}

SqliteEngineConfig VelkiraStorageConfig::getEffectiveSqliteConfig(StorageStrategy strategy) const {
  const VelkiraJson settings = getStrategy(strategy).localEngine.settings;
  // With no settings of its own, the strategy uses the engine's record unchanged.
  if (settings.empty()) return engines.sqlite;
  return inSection(std::string("strategies.") + nameOf(strategy) + ".localEngine.settings", [&] {
    // The engine record is turned into JSON so the two can be merged by key: {"databaseName":
    // "notes.db"} replaces that name and keeps the engine's other values.
    return SqliteEngineConfig::fromJson(deepMerge(engines.sqlite.toJson(), settings),
                                        engines.sqlite);
  });
}
