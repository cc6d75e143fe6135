#pragma once
// Which layout tokens apply: the process-wide holder of the profile mode, the
// manual profile, the base defaults from the configuration and the user's
// stored overrides. The root view, the application shell and the side sheets
// rebuild when it notifies.
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/async/listener_list.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "velkira/src/config/velkira_device_profile.h"
#include "velkira/src/config/velkira_device_profile_config.h"
#include "velkira/src/config/velkira_device_profile_mode.h"
#include "velkira/src/ui/layout/velkira_screen_metrics.h"

class VelkiraDeviceProfileManager {
 public:
  using ProfileMap = std::map<VelkiraDeviceProfile, VelkiraDeviceProfileConfig>;

  // The settings-store keys read by loadFromStorage.
  static constexpr const char* kModeKey = "velkira_device_profile_mode";
  static constexpr const char* kManualKey = "velkira_device_profile_manual";
  static constexpr const char* kConfigsKey = "velkira_device_profile_configs";

  // The instance, created at its first use: auto mode, no manual profile, empty maps.
  static VelkiraDeviceProfileManager& shared();

  VelkiraDeviceProfileMode mode() const { return mode_; }
  std::optional<VelkiraDeviceProfile> manualProfile() const { return manualProfile_; }
  const ProfileMap& baseDefaults() const { return baseDefaults_; }
  const ProfileMap& userOverrides() const { return userOverrides_; }

  // Puts every entry into the base defaults (replacing one already there), then notifies.
  void registerBaseDefaults(const ProfileMap& defaults);

  // Reads the mode, the manual profile and the overrides from the settings
  // store, then notifies. Never fails: an error (a stored token of the wrong
  // type) ends the load where it happened, keeps what was applied and does not
  // notify.
  platform::Task<void> loadFromStorage();

  // The user's override, else the base default, else the built-in row.
  VelkiraDeviceProfileConfig getConfig(VelkiraDeviceProfile profile) const;

  // The manual profile in manual mode when one is set; otherwise the one the
  // classification gives the window (which publishes its info as it goes).
  VelkiraDeviceProfile resolveActiveProfile(const VelkiraScreenMetrics& window) const;
  VelkiraDeviceProfileConfig resolveActiveConfig(const VelkiraScreenMetrics& window) const;

  // Called after every change; cancel by dropping the subscription.
  [[nodiscard]] platform::Subscription addListener(std::function<void()> listener);

  // Back to the state at creation, listeners kept; for tests.
  void resetForTesting();

 private:
  VelkiraDeviceProfileManager() = default;
  void notifyListeners();

  VelkiraDeviceProfileMode mode_ = VelkiraDeviceProfileMode::autoMode;
  std::optional<VelkiraDeviceProfile> manualProfile_;
  ProfileMap baseDefaults_;
  ProfileMap userOverrides_;
  platform::ListenerList<void()> listeners_;
};
