/*
 * Reads and writes the notification settings under the same keys, and writes both every time, so
 * the output does not lean on a fallback.
 */
#include "velkira/src/config/velkira_notifications_config.h"

using namespace velkira_config;

VelkiraNotificationsConfig VelkiraNotificationsConfig::fromJson(
    const VelkiraJson& json, const VelkiraNotificationsConfig& fallback) {
  VelkiraNotificationsConfig n;
  n.defaultDurationMs = readInteger(json, {"defaultDurationMs"}, fallback.defaultDurationMs);
  // Any text is kept as given, without a check against known positions.
  n.position = readString(json, {"position"}, fallback.position);
  return n;
}

VelkiraJson VelkiraNotificationsConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["defaultDurationMs"] = defaultDurationMs;
  j["position"] = position;
  return j;
}
