/*
 * Maps the device profiles to their names and back; nameOf holds the one table of texts, and
 * toString and the lookup both build on it, so the three agree.
 */
#include "velkira/src/config/velkira_device_profile.h"

const char* nameOf(VelkiraDeviceProfile profile) {
  switch (profile) {
    case VelkiraDeviceProfile::phoneLowResPortrait:
      return "phoneLowResPortrait";
    case VelkiraDeviceProfile::phoneLowResLandscape:
      return "phoneLowResLandscape";
    case VelkiraDeviceProfile::phoneHighResPortrait:
      return "phoneHighResPortrait";
    case VelkiraDeviceProfile::phoneHighResLandscape:
      return "phoneHighResLandscape";
    case VelkiraDeviceProfile::tabletPortrait:
      return "tabletPortrait";
    case VelkiraDeviceProfile::tabletLandscape:
      return "tabletLandscape";
    case VelkiraDeviceProfile::desktopPortrait:
      return "desktopPortrait";
    case VelkiraDeviceProfile::desktopLandscape:
      return "desktopLandscape";
    case VelkiraDeviceProfile::largeDesktopLandscape:
      return "largeDesktopLandscape";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "phoneLowResPortrait";
}

std::string toString(VelkiraDeviceProfile profile) {
  return std::string("VelkiraDeviceProfile.") + nameOf(profile);
}

std::optional<VelkiraDeviceProfile> deviceProfileNamed(std::string_view name) {
  // The search covers kVelkiraDeviceProfiles, so a new enumerator must be added to that array as
  // well as to nameOf, or its name is not found.
  for (auto profile : kVelkiraDeviceProfiles) {
    if (name == nameOf(profile)) return profile;
  }
  return std::nullopt;
}
