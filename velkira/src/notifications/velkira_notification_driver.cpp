/*
 * Gives drivers that keep nothing on screen a cancel that completes at once.
 */
#include "velkira/src/notifications/velkira_notification_driver.h"

platform::Task<void> VelkiraNotificationDriver::cancelNotification(std::int64_t) {
  co_return;
}
