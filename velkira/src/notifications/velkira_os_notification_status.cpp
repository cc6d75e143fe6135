/*
 * Gives each status its text, bare or prefixed with the enum's name for messages.
 */
#include "velkira/src/notifications/velkira_os_notification_status.h"

const char* nameOf(VelkiraOsNotificationStatus status) {
  switch (status) {
    case VelkiraOsNotificationStatus::enabled:
      return "enabled";
    case VelkiraOsNotificationStatus::blocked:
      return "blocked";
    case VelkiraOsNotificationStatus::silenced:
      return "silenced";
    case VelkiraOsNotificationStatus::noService:
      return "noService";
    case VelkiraOsNotificationStatus::unknown:
      return "unknown";
  }
  // Reached only by a value outside the enum, such as one cast from an integer; the switch above
  // returns for every member.
  return "unknown";
}

std::string toString(VelkiraOsNotificationStatus status) {
  return std::string("VelkiraOsNotificationStatus.") + nameOf(status);
}
