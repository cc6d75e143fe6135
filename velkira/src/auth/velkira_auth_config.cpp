#include "velkira/src/auth/velkira_auth_config.h"

using namespace velkira_config;

VelkiraAuthConfig VelkiraAuthConfig::fromJson(const VelkiraJson& json,
                                              const VelkiraAuthConfig& fallback) {
  VelkiraAuthConfig a;
  a.allowGuest = readBool(json, {"allowGuest"}, fallback.allowGuest);
  a.enableEmailAuth = readBool(json, {"enableEmailAuth"}, fallback.enableEmailAuth);
  a.enableGoogleAuth = readBool(json, {"enableGoogleAuth"}, fallback.enableGoogleAuth);
  a.autoMigrateGuestData = readBool(json, {"autoMigrateGuestData"}, fallback.autoMigrateGuestData);
  return a;
}

VelkiraJson VelkiraAuthConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["allowGuest"] = allowGuest;
  j["enableEmailAuth"] = enableEmailAuth;
  j["enableGoogleAuth"] = enableGoogleAuth;
  j["autoMigrateGuestData"] = autoMigrateGuestData;
  return j;
}
