#pragma once
// The configuration's "systemNotifications" section: the global switch's start
// value, the channels to register and the two Windows identifiers.
#include <optional>
#include <string>
#include <vector>

#include "velkira/src/config/config_json.h"
#include "velkira/src/notifications/velkira_notification_channel.h"

struct VelkiraSystemNotificationsConfig {
  bool enabled = true;
  std::vector<VelkiraNotificationChannel> channels;
  std::optional<std::string> appUserModelId;
  std::optional<std::string> guid;

  static VelkiraSystemNotificationsConfig fromJson(
      const VelkiraJson& json, const VelkiraSystemNotificationsConfig& fallback);
  VelkiraJson toJson() const;
};
