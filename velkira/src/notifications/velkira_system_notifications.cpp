/*
 * Keeps the process-wide notification switches and channels, and decides whether a notification
 * reaches the driver. initialize registers channels, loads the stored switches over the defaults
 * and then starts the driver; show consults the switches before handing anything over. Two
 * notifiers mirror the global switch and the channel preferences for listeners. The setters change
 * memory and notifiers first and write to storage last, so readers see the new value while the
 * write is still pending.
 */
#include "velkira/src/notifications/velkira_system_notifications.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/core/debug.h"
#include "velkira/src/notifications/drivers/desktop/velkira_os_notifications_io.h"
#include "velkira/src/notifications/drivers/velkira_native_notification_driver.h"
#include "velkira/src/storage/velkira_storage.h"

namespace {

struct NotificationsState {
  std::shared_ptr<VelkiraNotificationDriver> driver;
  std::vector<VelkiraNotificationChannel> channels;  // registration order
  VelkiraSystemNotifications::Preferences preferences;
  bool globalEnabled = true;
  bool initialized = false;
};

// Built on first use, so it does not depend on the initialization order of other statics.
NotificationsState& notificationsState() {
  static NotificationsState s;
  return s;
}

// The pointer leads into the channels vector, and a later registration may invalidate it. Use or
// copy it before the next co_await, as show does.
const VelkiraNotificationChannel* registered(const std::string& id) {
  const auto& channels = notificationsState().channels;
  auto it = std::find_if(channels.begin(), channels.end(),
                         [&](const VelkiraNotificationChannel& c) { return c.id == id; });
  return it == channels.end() ? nullptr : &*it;
}

void publishPreferences() {
  VelkiraSystemNotifications::channelPreferencesNotifier().set(notificationsState().preferences);
}

// Writes a switch; the store itself never fails, and nothing here may.
platform::Task<void> storeSwitch(std::string key, bool value) {
  try {
    co_await VelkiraStorage::set(std::move(key), value);
  } catch (...) {
  }
}

}  // namespace

std::shared_ptr<VelkiraNotificationDriver> VelkiraSystemNotifications::driver() {
  auto& s = notificationsState();
  // Created only when no driver was supplied, so a driver given to initialize beforehand keeps the
  // native one from being built.
  if (!s.driver) s.driver = std::make_shared<VelkiraNativeNotificationDriver>();
  return s.driver;
}

bool VelkiraSystemNotifications::isInitialized() {
  return notificationsState().initialized;
}

platform::Task<void> VelkiraSystemNotifications::initialize(
    std::shared_ptr<VelkiraNotificationDriver> driver,
    std::vector<VelkiraNotificationChannel> channels) {
  auto& s = notificationsState();
  // Set before the first suspension: isInitialized tells that initialize has begun, not that the
  // switches are loaded or the driver is connected.
  s.initialized = true;
  if (driver) s.driver = std::move(driver);
  for (auto& channel : channels) {
    auto it = std::find_if(s.channels.begin(), s.channels.end(),
                           [&](const VelkiraNotificationChannel& c) { return c.id == channel.id; });
    // Registering an id again replaces the channel in place, so it keeps its position and no id
    // appears twice.
    if (it != s.channels.end()) {
      *it = std::move(channel);
    } else {
      s.channels.push_back(std::move(channel));
    }
  }
  std::exception_ptr error;
  try {
    auto reading = VelkiraStorage::get<bool>(kGlobalKey);
    if (auto stored = co_await reading) {
      notificationsState().globalEnabled = *stored;
      globalEnabledNotifier().set(*stored);
    }
    // The loop runs over a copy because each co_await may let another initialize grow the vector,
    // which would invalidate the iterators.
    const auto registeredNow = notificationsState().channels;
    for (const auto& channel : registeredNow) {
      auto stored = co_await VelkiraStorage::get<bool>(kChannelKeyPrefix + channel.id);
      // A stored switch wins over the channel's default: defaultEnabled true with false stored
      // gives false, and with nothing stored gives true.
      notificationsState().preferences[channel.id] = stored.value_or(channel.defaultEnabled);
    }
    publishPreferences();
  } catch (...) {
    error = std::current_exception();
  }
  // A storage failure does not stop the start. Channels whose switch was not read have no
  // preference yet, and isChannelEnabled uses their defaultEnabled.
  if (error) {
    platform::debugPrint("VelkiraSystemNotifications storage load notice: " +
                         platform::describeException(error));
  }
  auto used = VelkiraSystemNotifications::driver();
  (void)co_await used->initialize();
}

// The first rule that applies decides: global switch off, then the preference, then the registered
// default. An id that is neither stored nor registered counts as enabled, so a notification is not
// lost to a missing registration.
bool VelkiraSystemNotifications::isChannelEnabled(const std::string& id) {
  const auto& s = notificationsState();
  if (!s.globalEnabled) return false;
  if (auto it = s.preferences.find(id); it != s.preferences.end()) return it->second;
  if (const auto* channel = registered(id)) return channel->defaultEnabled;
  return true;
}

std::vector<VelkiraNotificationChannel> VelkiraSystemNotifications::registeredChannels() {
  return notificationsState().channels;
}

platform::Task<bool> VelkiraSystemNotifications::show(std::string title, std::string body,
                                                      std::optional<std::string> channelId,
                                                      std::int64_t id) {
  if (!notificationsState().globalEnabled) co_return false;
  // Without a channel id only the global switch applies. An enabled but unregistered id goes on
  // with an empty channel.
  if (channelId && !isChannelEnabled(*channelId)) co_return false;
  std::optional<VelkiraNotificationChannel> channel;
  if (channelId) {
    if (const auto* c = registered(*channelId)) channel = *c;
  }
  // The local shared_ptr keeps this driver alive through the await, even if initialize installs
  // another one meanwhile.
  auto used = driver();
  co_return co_await used->showNotification(std::move(title), std::move(body), std::move(channel),
                                            id, std::nullopt);
}

// Ignores the switches, so a notification shown before they were turned off can still be taken
// down.
platform::Task<void> VelkiraSystemNotifications::cancel(std::int64_t id) {
  auto used = driver();
  co_await used->cancelNotification(id);
}

platform::Task<void> VelkiraSystemNotifications::setGlobalEnabled(bool enabled) {
  auto& s = notificationsState();
  if (s.globalEnabled == enabled) co_return;
  s.globalEnabled = enabled;
  globalEnabledNotifier().set(enabled);
  publishPreferences();
  co_await storeSwitch(kGlobalKey, enabled);
}

platform::Task<void> VelkiraSystemNotifications::setChannelEnabled(std::string id, bool enabled) {
  auto& s = notificationsState();
  // Only an existing equal preference is skipped. Choosing the value that happens to be the
  // default is still stored, and so outlasts a later change of defaultEnabled.
  if (auto it = s.preferences.find(id); it != s.preferences.end() && it->second == enabled) {
    co_return;
  }
  s.preferences[id] = enabled;
  publishPreferences();
  co_await storeSwitch(kChannelKeyPrefix + id, enabled);
}

bool VelkiraSystemNotifications::globalEnabled() {
  return notificationsState().globalEnabled;
}

platform::state::StateNotifier<bool>& VelkiraSystemNotifications::globalEnabledNotifier() {
  static platform::state::StateNotifier<bool> notifier(true);
  return notifier;
}

platform::state::StateNotifier<VelkiraSystemNotifications::Preferences>&
VelkiraSystemNotifications::channelPreferencesNotifier() {
  static platform::state::StateNotifier<Preferences> notifier{Preferences{}};
  return notifier;
}

platform::Task<bool> VelkiraSystemNotifications::requestPermission() {
  auto used = driver();
  co_return co_await used->requestPermissions();
}

platform::Task<bool> VelkiraSystemNotifications::hasPermission() {
  auto used = driver();
  co_return co_await used->hasPermission();
}

platform::Task<VelkiraOsNotificationStatus> VelkiraSystemNotifications::osStatus() {
  auto used = driver();
  co_return co_await used->osStatus();
}

platform::Task<bool> VelkiraSystemNotifications::openOsSettings() {
  return openOsNotificationSettings();
}

// Drops the driver, channels and switches from memory but leaves storage alone, so a later
// initialize reads the saved switches again.
void VelkiraSystemNotifications::resetForTesting() {
  notificationsState() = NotificationsState{};
  // The notifiers are statics outside the state object and must be put back separately. Setting
  // them only when they differ spares listeners a needless set.
  if (!globalEnabledNotifier().state()) globalEnabledNotifier().set(true);
  if (!channelPreferencesNotifier().state().empty()) channelPreferencesNotifier().set({});
}
