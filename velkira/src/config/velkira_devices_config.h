#pragma once
// The "devices" section of the configuration: the device definitions tried in order
// by matchDevice, and the base tokens per profile that start-up hands to the
// device-profile manager.
//
// "devices" is either a list of definitions (each naming its profile) or an object
// keyed by profile name; any other value is ignored.
#include <map>
#include <optional>
#include <vector>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_device_definition.h"
#include "velkira/src/config/velkira_device_profile.h"
#include "velkira/src/config/velkira_device_profile_config.h"

struct VelkiraDevicesConfig {
  std::vector<VelkiraDeviceDefinition> devices;
  std::map<VelkiraDeviceProfile, VelkiraDeviceProfileConfig> deviceProfiles;

  // Reads the whole configuration document's "devices" over the fallback
  // configuration's devices and profile map. An empty definition list takes the
  // fallback's; the profile map is never taken from the fallback.
  static VelkiraDevicesConfig fromJson(
      const VelkiraJson& document, const std::vector<VelkiraDeviceDefinition>& fallbackDevices,
      const std::map<VelkiraDeviceProfile, VelkiraDeviceProfileConfig>& fallbackProfiles);

  // The first enabled definition that fits the window, else the first definition even
  // when disabled; none only for an empty list.
  static std::optional<VelkiraDeviceDefinition> matchDevice(
      const std::vector<VelkiraDeviceDefinition>& devices, bool portrait, double devicePixelRatio,
      double inches, double shortestSide);
};
