/*
 * Carries the notification settings as plain values with usable defaults.
 */
#pragma once
// The in-app notifications section, "ui.notifications". Read by nothing.
#include <cstdint>
#include <string>

#include "velkira/src/config/config_json.h"

struct VelkiraNotificationsConfig {
  // In milliseconds, so the default is 3.5 seconds.
  int64_t defaultDurationMs = 3500;
  // A free text, not an enum.
  std::string position = "bottomCenter";

  static VelkiraNotificationsConfig fromJson(const VelkiraJson& json,
                                             const VelkiraNotificationsConfig& fallback);
  VelkiraJson toJson() const;
};
