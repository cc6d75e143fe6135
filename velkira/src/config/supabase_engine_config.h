#pragma once
// Connection settings of a Supabase engine (configuration only). The printed form
// hides the key.
#include <string>

#include "velkira/src/config/config_json.h"

struct SupabaseEngineConfig {
  std::string url;
  std::string anonKey;

  static SupabaseEngineConfig fromJson(const VelkiraJson& json);
  static SupabaseEngineConfig fromJson(const VelkiraJson& json,
                                       const SupabaseEngineConfig& fallback);
  VelkiraJson toJson() const;
  std::string toString() const;
};

inline SupabaseEngineConfig SupabaseEngineConfig::fromJson(const VelkiraJson& json) {
  return fromJson(json, SupabaseEngineConfig());
}
