/*
 * Finds layout tokens in two steps: a manual choice or the window's classification gives the
 * profile, then the layered maps give that profile's configuration. registerBaseDefaults and
 * loadFromStorage fill the layers and notify afterwards. Configurations are returned by value, so
 * a caller must ask again after a notification to see new tokens.
 */
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/core/debug.h"
#include "velkira/src/storage/velkira_storage.h"
#include "velkira/src/ui/layout/velkira_screen.h"

namespace {

// An exception_ptr can't be read directly, so it is rethrown and caught here. The pointer must not
// be null.
std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

VelkiraDeviceProfileManager& VelkiraDeviceProfileManager::shared() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static VelkiraDeviceProfileManager* instance = new VelkiraDeviceProfileManager();
  return *instance;
}

void VelkiraDeviceProfileManager::registerBaseDefaults(const ProfileMap& defaults) {
  for (const auto& [profile, config] : defaults) baseDefaults_.insert_or_assign(profile, config);
  notifyListeners();
}

platform::Task<void> VelkiraDeviceProfileManager::loadFromStorage() {
  try {
    auto mode = co_await VelkiraStorage::get<std::string>(kModeKey);
    if (mode) {
      // The comparison is exact: "Manual" gives auto mode. A missing key leaves the mode as it
      // was.
      mode_ =
          *mode == "manual" ? VelkiraDeviceProfileMode::manual : VelkiraDeviceProfileMode::autoMode;
    }
    auto manual = co_await VelkiraStorage::get<std::string>(kManualKey);
    // A stored name that matches no profile clears the manual profile, while a missing key keeps
    // it.
    if (manual) manualProfile_ = deviceProfileNamed(*manual);

    auto configs = co_await VelkiraStorage::getJson(kConfigsKey);
    if (configs && configs->is_object()) {
      // Cleared only once an object has been read, so a missing value keeps the earlier overrides.
      userOverrides_.clear();
      for (const auto& [name, tokens] : configs->items()) {
        auto profile = deviceProfileNamed(name);
        // A bad entry is skipped and the rest still load.
        if (!profile || !tokens.is_object()) continue;
        // Over the generic defaults: an override replaces every token of the profile.
        userOverrides_.insert_or_assign(*profile, VelkiraDeviceProfileConfig::fromJson(tokens));
      }
    }
  } catch (...) {
    platform::debugPrint("VelkiraDeviceProfileManager loadFromStorage error: " +
                         describe(std::current_exception()));
    co_return;
  }
  notifyListeners();
}

VelkiraDeviceProfileConfig VelkiraDeviceProfileManager::getConfig(
    VelkiraDeviceProfile profile) const {
  if (auto it = userOverrides_.find(profile); it != userOverrides_.end()) return it->second;
  if (auto it = baseDefaults_.find(profile); it != baseDefaults_.end()) return it->second;
  return VelkiraDeviceProfileConfig::builtIn(profile);
}

VelkiraDeviceProfile VelkiraDeviceProfileManager::resolveActiveProfile(
    const VelkiraScreenMetrics& window) const {
  // Returns before any classification, so the notifiers of VelkiraScreen don't move while a manual
  // profile is in force.
  if (mode_ == VelkiraDeviceProfileMode::manual && manualProfile_) return *manualProfile_;
  return VelkiraScreen::updateFromContext(window)->deviceProfile();
}

VelkiraDeviceProfileConfig VelkiraDeviceProfileManager::resolveActiveConfig(
    const VelkiraScreenMetrics& window) const {
  return getConfig(resolveActiveProfile(window));
}

platform::Subscription VelkiraDeviceProfileManager::addListener(std::function<void()> listener) {
  return listeners_.add(std::move(listener));
}

void VelkiraDeviceProfileManager::notifyListeners() {
  listeners_.notify([](std::exception_ptr e) {
    platform::debugPrint("VelkiraDeviceProfileManager listener error: " + describe(e));
  });
}

// Does not notify.
void VelkiraDeviceProfileManager::resetForTesting() {
  mode_ = VelkiraDeviceProfileMode::autoMode;
  manualProfile_.reset();
  baseDefaults_.clear();
  userOverrides_.clear();
}
