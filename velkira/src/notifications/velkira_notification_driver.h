#pragma once
// VelkiraNotificationDriver: how the notification service reaches the desktop.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "velkira/src/notifications/velkira_notification_channel.h"
#include "velkira/src/notifications/velkira_os_notification_status.h"

class VelkiraNotificationDriver {
 public:
  virtual ~VelkiraNotificationDriver() = default;

  // Connects to the desktop; false when notifications cannot be shown. Never fails.
  virtual platform::Task<bool> initialize() = 0;
  // Shows (or, for an id shown before, replaces) a notification. True when the
  // desktop took it; false when it was dropped or refused. Never fails.
  virtual platform::Task<bool> showNotification(std::string title, std::string body,
                                                std::optional<VelkiraNotificationChannel> channel,
                                                std::int64_t id,
                                                std::optional<std::string> payload) = 0;
  // Takes a notification shown with this id off the screen; nothing when none
  // is shown (the default: a desktop that keeps none). Never fails.
  virtual platform::Task<void> cancelNotification(std::int64_t id);
  virtual platform::Task<bool> requestPermissions() = 0;
  virtual platform::Task<bool> hasPermission() = 0;
  virtual platform::Task<VelkiraOsNotificationStatus> osStatus() = 0;
};
