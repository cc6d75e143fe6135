/*
 * Passes notification calls on to the desktop client and turns the client's exceptions into plain
 * results, so callers get false or a status instead of a throw. initialize must run first, since
 * it makes the connection the other calls rely on. A missing bus sets unavailable_, which
 * short-circuits later calls before they touch the client; a failed connection leaves that flag
 * false, and later calls then find out from the client itself.
 */
#include "velkira/src/notifications/drivers/velkira_native_notification_driver.h"

#include <exception>
#include <utility>

#include "platform/core/debug.h"
#include "velkira/src/notifications/drivers/desktop/velkira_os_notifications_io.h"

// A null client selects the process-wide one, so drivers built without a client share a single
// connection and its remembered ids.
VelkiraNativeNotificationDriver::VelkiraNativeNotificationDriver(
    std::optional<std::string> windowsAppName, std::optional<std::string> windowsAppUserModelId,
    std::optional<std::string> windowsGuid,
    std::shared_ptr<VelkiraDesktopNotificationClient> client)
    : client_(client ? std::move(client) : VelkiraDesktopNotificationClient::shared()),
      windowsAppName_(std::move(windowsAppName)),
      windowsAppUserModelId_(std::move(windowsAppUserModelId)),
      windowsGuid_(std::move(windowsGuid)) {}

platform::Task<bool> VelkiraNativeNotificationDriver::initialize() {
  if (initialized_) co_return true;
  if (!linuxSessionBusAvailable()) {
    platform::debugPrint(
        "VelkiraNativeNotificationDriver: no D-Bus session bus, notifications are off");
    unavailable_ = true;
    initialized_ = true;
    co_return false;
  }
  std::exception_ptr error;
  try {
    co_await client_->initialize(linuxSessionBusAddress(), "Open");
  } catch (...) {
    error = std::current_exception();
  }
  // Set after a failed connection too, which is what keeps a later call from trying again.
  initialized_ = true;
  if (error) {
    platform::debugPrint("VelkiraNativeNotificationDriver initialization notice: " +
                         platform::describeException(error));
    co_return false;
  }
  co_return true;
}

platform::Task<bool> VelkiraNativeNotificationDriver::showNotification(
    std::string title, std::string body, std::optional<VelkiraNotificationChannel> channel,
    std::int64_t id, std::optional<std::string> payload) {
  // Covers only the missing bus. After a failed connection show throws for want of one, and the
  // handler below leads to the same false.
  if (unavailable_) co_return false;
  // A channel's importance, sound and vibration do not reach this desktop, and
  // activating a notification does nothing, so neither channel nor payload travel.
  (void)channel;
  (void)payload;
  std::exception_ptr error;
  try {
    co_await client_->show(id, std::move(title), std::move(body));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    platform::debugPrint("VelkiraNativeNotificationDriver showNotification error: " +
                         platform::describeException(error));
    co_return false;
  }
  co_return true;
}

platform::Task<void> VelkiraNativeNotificationDriver::cancelNotification(std::int64_t id) {
  // close fails without a connection, so returning here keeps a cancel from logging an error when
  // nothing can be on screen through this client.
  if (unavailable_ || !client_->connected()) co_return;
  std::exception_ptr error;
  try {
    co_await client_->close(id);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    platform::debugPrint("VelkiraNativeNotificationDriver cancelNotification error: " +
                         platform::describeException(error));
  }
}

platform::Task<bool> VelkiraNativeNotificationDriver::requestPermissions() {
  // The desktop asks for no permission.
  co_return true;
}

platform::Task<bool> VelkiraNativeNotificationDriver::hasPermission() {
  co_return true;
}

platform::Task<VelkiraOsNotificationStatus> VelkiraNativeNotificationDriver::osStatus() {
  if (unavailable_) co_return VelkiraOsNotificationStatus::noService;
  bool answered = false;
  try {
    // The list itself is discarded: an answer shows that a service is running but not whether it
    // displays anything, hence unknown rather than enabled.
    co_await client_->capabilities();
    answered = true;
  } catch (...) {
  }
  co_return answered ? VelkiraOsNotificationStatus::unknown
                     : VelkiraOsNotificationStatus::noService;
}
