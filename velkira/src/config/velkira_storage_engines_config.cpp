/*
 * Parses each engine's section over the fallback's record and writes them all back. engineSection
 * finds the object and its key, and inSection uses that key to place errors raised by the engine's
 * own parser.
 */
#include "velkira/src/config/velkira_storage_engines_config.h"

using namespace velkira_config;

namespace {

// The engine's object and the key it was found under, for error paths.
std::pair<const VelkiraJson*, std::string> engineSection(const VelkiraJson& json, Keys keys) {
  auto f = firstValue(json, keys);
  // A missing engine still goes through its parser, with an empty object, so its values come from
  // the fallback.
  if (!f) return {&emptyObject(), *keys.begin()};
  // Points into the caller's JSON, which must outlive the result.
  return {&asObject(*f.value, f.key), f.key};
}

}  // namespace

VelkiraStorageEnginesConfig VelkiraStorageEnginesConfig::fromJson(
    const VelkiraJson& json, const VelkiraStorageEnginesConfig& fallback) {
  VelkiraStorageEnginesConfig c;
  // A file that says "rabbitmq" gets that spelling in its error paths.
  auto [rabbit, rabbitKey] = engineSection(json, {"rabbitMq", "rabbitmq"});
  c.rabbitMq = inSection(
      rabbitKey, [&] { return RabbitMqEngineConfig::fromJson(*rabbit, fallback.rabbitMq); });
  auto [rest, restKey] = engineSection(json, {"restApi", "rest"});
  c.restApi =
      inSection(restKey, [&] { return RestApiEngineConfig::fromJson(*rest, fallback.restApi); });
  auto [sqlite, sqliteKey] = engineSection(json, {"sqlite"});
  c.sqlite =
      inSection(sqliteKey, [&] { return SqliteEngineConfig::fromJson(*sqlite, fallback.sqlite); });
  auto [supabase, supabaseKey] = engineSection(json, {"supabase"});
  c.supabase = inSection(
      supabaseKey, [&] { return SupabaseEngineConfig::fromJson(*supabase, fallback.supabase); });
  return c;
}

VelkiraJson VelkiraStorageEnginesConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  // Written under the preferred spelling, the one looked up first.
  j["rabbitMq"] = rabbitMq.toJson();
  j["restApi"] = restApi.toJson();
  j["sqlite"] = sqlite.toJson();
  j["supabase"] = supabase.toJson();
  return j;
}
