#pragma once
// What the system notice says for a status of the desktop's notifications:
// nothing while they are enabled or not checked yet; a warning when the
// desktop hides them; a hint when it does not say. The button that opens the
// desktop's settings is offered unless there is no service to configure.
#include <optional>
#include <string>

#include "velkira/src/notifications/velkira_os_notification_status.h"

struct VelkiraOsNotificationNoticeContent {
  std::string title;
  std::string body;
  bool warning = false;
  bool offersSettings = true;

  static std::optional<VelkiraOsNotificationNoticeContent> of(
      std::optional<VelkiraOsNotificationStatus> status);
};
