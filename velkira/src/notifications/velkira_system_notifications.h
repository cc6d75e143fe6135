#pragma once
// VelkiraSystemNotifications: the process's desktop notifications, on channels.
//
// A global switch (stored under velkira_notif_master_enabled) and one switch per
// channel (under "velkira_notif_channel_" + id) decide what is shown; both are
// read from the settings store at initialize and written at every change. An id
// that names no registered channel counts as on while the global switch is.
// Notifications go to one driver (the desktop one unless initialize is given
// another).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/notifier.h"
#include "velkira/src/notifications/velkira_notification_channel.h"
#include "velkira/src/notifications/velkira_notification_driver.h"
#include "velkira/src/notifications/velkira_os_notification_status.h"

class VelkiraSystemNotifications {
 public:
  using Preferences = std::map<std::string, bool>;

  static constexpr const char* kGlobalKey = "velkira_notif_master_enabled";
  static constexpr const char* kChannelKeyPrefix = "velkira_notif_channel_";

  // Takes the driver (when given), registers the channels in order (a later one
  // with the same id replaces the earlier in its place), loads the stored switches
  // of the registered channels and starts the driver. Never fails: a storage error
  // is written as a debug line and leaves the defaults.
  static platform::Task<void> initialize(std::shared_ptr<VelkiraNotificationDriver> driver,
                                         std::vector<VelkiraNotificationChannel> channels);

  // Hands the notification to the driver unless a switch is off. True when the
  // desktop took it; false when a switch suppressed it or the desktop could not
  // be reached. The channel is the registered one with that id, if any.
  static platform::Task<bool> show(std::string title, std::string body,
                                   std::optional<std::string> channelId, std::int64_t id);

  // Takes the notification shown with this id off the desktop, if it is
  // still there. Never fails.
  static platform::Task<void> cancel(std::int64_t id);

  static bool isChannelEnabled(const std::string& id);
  static std::vector<VelkiraNotificationChannel> registeredChannels();

  // Change the switch, tell the notifiers, then store it (a storage error is
  // swallowed; memory keeps the change). Setting the value it already has does
  // nothing; a channel without an entry always takes the first call.
  static platform::Task<void> setGlobalEnabled(bool enabled);
  static platform::Task<void> setChannelEnabled(std::string id, bool enabled);

  static bool globalEnabled();
  static platform::state::StateNotifier<bool>& globalEnabledNotifier();
  // A copy of the per-channel switches, replaced at every change of either switch.
  static platform::state::StateNotifier<Preferences>& channelPreferencesNotifier();

  static platform::Task<bool> requestPermission();
  static platform::Task<bool> hasPermission();
  static platform::Task<VelkiraOsNotificationStatus> osStatus();
  // Opens the desktop's notification settings; false when none could be started.
  static platform::Task<bool> openOsSettings();

  // Whether initialize has run; the driver in use (created at first use).
  static bool isInitialized();
  static std::shared_ptr<VelkiraNotificationDriver> driver();

  // Back to a fresh process: no driver, no channels, everything on. For tests.
  static void resetForTesting();
};
