#pragma once
// VelkiraNativeNotificationDriver: desktop notifications through the freedesktop
// notification service on the session bus. It connects once, at initialize,
// after checking that a session bus exists; a failed or unavailable start is not
// retried, and later notifications are then dropped (showNotification answers
// false).
#include <memory>
#include <optional>
#include <string>

#include "velkira/src/notifications/drivers/desktop/velkira_desktop_notification_client.h"
#include "velkira/src/notifications/velkira_notification_driver.h"

class VelkiraNativeNotificationDriver : public VelkiraNotificationDriver {
 public:
  // The Windows values matter only on Windows; they are carried here. The client
  // is the process's one unless a test gives its own.
  explicit VelkiraNativeNotificationDriver(
      std::optional<std::string> windowsAppName = std::nullopt,
      std::optional<std::string> windowsAppUserModelId = std::nullopt,
      std::optional<std::string> windowsGuid = std::nullopt,
      std::shared_ptr<VelkiraDesktopNotificationClient> client = nullptr);

  platform::Task<bool> initialize() override;
  platform::Task<bool> showNotification(std::string title, std::string body,
                                        std::optional<VelkiraNotificationChannel> channel,
                                        std::int64_t id,
                                        std::optional<std::string> payload) override;
  platform::Task<void> cancelNotification(std::int64_t id) override;
  platform::Task<bool> requestPermissions() override;
  platform::Task<bool> hasPermission() override;
  platform::Task<VelkiraOsNotificationStatus> osStatus() override;

  const std::optional<std::string>& windowsAppName() const { return windowsAppName_; }
  const std::optional<std::string>& windowsAppUserModelId() const { return windowsAppUserModelId_; }
  const std::optional<std::string>& windowsGuid() const { return windowsGuid_; }
  bool initialized() const { return initialized_; }
  bool unavailable() const { return unavailable_; }
  const std::shared_ptr<VelkiraDesktopNotificationClient>& client() const { return client_; }

 private:
  std::shared_ptr<VelkiraDesktopNotificationClient> client_;
  std::optional<std::string> windowsAppName_;
  std::optional<std::string> windowsAppUserModelId_;
  std::optional<std::string> windowsGuid_;
  bool initialized_ = false;
  bool unavailable_ = false;
};
