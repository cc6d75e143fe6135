#pragma once
// The nine device profiles, from a low-resolution phone held upright to a large
// desktop monitor. JSON and the settings store name them exactly (case-sensitive).
#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class VelkiraDeviceProfile {
  phoneLowResPortrait,
  phoneLowResLandscape,
  phoneHighResPortrait,
  phoneHighResLandscape,
  tabletPortrait,
  tabletLandscape,
  desktopPortrait,
  desktopLandscape,
  largeDesktopLandscape,
};

inline constexpr std::array<VelkiraDeviceProfile, 9> kVelkiraDeviceProfiles = {
    VelkiraDeviceProfile::phoneLowResPortrait,   VelkiraDeviceProfile::phoneLowResLandscape,
    VelkiraDeviceProfile::phoneHighResPortrait,  VelkiraDeviceProfile::phoneHighResLandscape,
    VelkiraDeviceProfile::tabletPortrait,        VelkiraDeviceProfile::tabletLandscape,
    VelkiraDeviceProfile::desktopPortrait,       VelkiraDeviceProfile::desktopLandscape,
    VelkiraDeviceProfile::largeDesktopLandscape,
};

// The value name, "tabletLandscape".
const char* nameOf(VelkiraDeviceProfile profile);
// The text form, "VelkiraDeviceProfile.tabletLandscape".
std::string toString(VelkiraDeviceProfile profile);
// The profile of exactly that name, or none.
std::optional<VelkiraDeviceProfile> deviceProfileNamed(std::string_view name);
