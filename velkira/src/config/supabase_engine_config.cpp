/*
 * Reads the address and key of a Supabase engine over a fallback, so a document may give either
 * one alone; toJson writes the real key and toString a fixed mask.
 */
#include "velkira/src/config/supabase_engine_config.h"

using namespace velkira_config;

SupabaseEngineConfig SupabaseEngineConfig::fromJson(const VelkiraJson& json,
                                                    const SupabaseEngineConfig& fallback) {
  SupabaseEngineConfig c;
  c.url = readString(json, {"url"}, fallback.url);
  c.anonKey = readString(json, {"anonKey"}, fallback.anonKey);
  return c;
}

VelkiraJson SupabaseEngineConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["url"] = url;
  j["anonKey"] = anonKey;
  return j;
}

std::string SupabaseEngineConfig::toString() const {
  return "SupabaseEngineConfig(url: " + url + ", anonKey: ******)";
}
