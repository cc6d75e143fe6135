#pragma once
// The desktop-notification client: org.freedesktop.Notifications on the session
// bus, over a connection of its own.
//
// The application names its notifications by its own 64-bit ids; the service
// answers each Notify with an id of its own (32 bits). The client remembers the
// service's id per application id until the service reports the notification
// closed, and passes it as replaces_id, so a second notification with the same
// id replaces the first instead of adding one. Any 64-bit id works: it never
// travels on the bus.
//
// Bodies: when the service renders markup in bodies ("body-markup"), the text is
// escaped, so a caller's display name such as "<b>Ana</b> & Co" shows as typed.
// Summaries are plain text in the protocol and go as they are.
#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/async/task.h"

class VelkiraDesktopNotificationClient
    : public std::enable_shared_from_this<VelkiraDesktopNotificationClient> {
 public:
  static constexpr const char* kBusName = "org.freedesktop.Notifications";
  static constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";

  // The process's client.
  static std::shared_ptr<VelkiraDesktopNotificationClient> shared();
  static std::shared_ptr<VelkiraDesktopNotificationClient> create();

  ~VelkiraDesktopNotificationClient();
  VelkiraDesktopNotificationClient(const VelkiraDesktopNotificationClient&) = delete;
  VelkiraDesktopNotificationClient& operator=(const VelkiraDesktopNotificationClient&) = delete;

  // Connects to the bus at address (a session bus address). The label is the one of
  // the "default" action. Fails with the bus's error; a second call after success
  // does nothing.
  platform::Task<void> initialize(std::string address, std::string defaultActionLabel);
  bool connected() const { return connection_ != nullptr; }

  // Sends Notify: application name, the remembered replaces_id (else 0), no icon,
  // title, body, the "default" action, no hints, the service's default expiry.
  // Fails when not connected or the service refuses.
  platform::Task<void> show(std::int64_t id, std::string title, std::string body);

  // Sends CloseNotification with the service's id of the notification shown
  // with this id, and forgets it. One still on its way (Notify not answered
  // yet) is closed as soon as the service names it. Nothing for an id the
  // client knows nothing of. Fails when not connected or the service refuses.
  platform::Task<void> close(std::int64_t id);

  // GetCapabilities. Fails when not connected or the service does not answer.
  platform::Task<std::vector<std::string>> capabilities();

  // The service's id remembered for an application id.
  std::optional<std::uint32_t> serviceIdFor(std::int64_t id) const;

  // The running program's file name without its extension ("tavrin_connect").
  static std::string applicationName();

 private:
  VelkiraDesktopNotificationClient() = default;
  void onClosed(std::uint32_t serviceId);
  // Notify; completes with the service's id.
  platform::Task<std::uint32_t> notify(std::int64_t id, std::string title, std::string body);
  static void closedSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self);

  GDBusConnection* connection_ = nullptr;
  guint closedSubscription_ = 0;
  std::string defaultActionLabel_ = "Open";
  std::optional<bool> bodyMarkup_;  // known once the capabilities were read
  std::map<std::int64_t, std::uint32_t> serviceIds_;
  std::map<std::int64_t, int> pendingShows_;  // Notify sent, not answered yet
  std::set<std::int64_t> closeWhenShown_;
};
