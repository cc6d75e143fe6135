/*
 * Holds the display choices in plain fields whose defaults, automatic modes and all switches on,
 * apply until fromJson or a caller sets others.
 */
#pragma once
// The display section, "display".
#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_device_profile_mode.h"
#include "velkira/src/config/velkira_orientation_mode.h"

struct VelkiraDisplayConfig {
  VelkiraOrientationMode defaultOrientation = VelkiraOrientationMode::autoMode;
  VelkiraDeviceProfileMode defaultProfileMode = VelkiraDeviceProfileMode::autoMode;
  bool allowUserOrientationChange = true;
  bool showScreenDiagnostics = true;
  bool enableLowDensityOptimization = true;
  bool allowDeviceProfileCustomization = true;

  // Returns a complete new object even when json holds just some of the keys; fallback is only
  // read.
  static VelkiraDisplayConfig fromJson(const VelkiraJson& json,
                                       const VelkiraDisplayConfig& fallback);
  VelkiraJson toJson() const;
};
