#pragma once
// The configuration's "auth" section. Parsed and carried; nothing consults it.
#include "velkira/src/config/config_json.h"

struct VelkiraAuthConfig {
  bool allowGuest = true;
  bool enableEmailAuth = true;
  bool enableGoogleAuth = true;
  bool autoMigrateGuestData = true;

  static VelkiraAuthConfig fromJson(const VelkiraJson& json, const VelkiraAuthConfig& fallback);
  VelkiraJson toJson() const;
};
