#pragma once
// Whether the device profile follows the window (auto) or is chosen by hand.
#include <string>

enum class VelkiraDeviceProfileMode { autoMode, manual };

inline const char* nameOf(VelkiraDeviceProfileMode mode) {
  return mode == VelkiraDeviceProfileMode::manual ? "manual" : "auto";
}

// "VelkiraDeviceProfileMode.auto".
inline std::string toString(VelkiraDeviceProfileMode mode) {
  return std::string("VelkiraDeviceProfileMode.") + nameOf(mode);
}
