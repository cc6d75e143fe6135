/*
 * Reads and writes the display settings. fromJson builds a new object: the two mode fields start
 * at the fallback's value and change only on a known name, while the four switches pass the
 * fallback's value to readBool. toJson writes all six fields, so its output names every setting.
 */
#include "velkira/src/config/velkira_display_config.h"

#include <string>

using namespace velkira_config;

VelkiraDisplayConfig VelkiraDisplayConfig::fromJson(const VelkiraJson& json,
                                                    const VelkiraDisplayConfig& fallback) {
  VelkiraDisplayConfig d;
  // Only a text is considered; an unknown name or another value keeps the fallback's.
  d.defaultOrientation = fallback.defaultOrientation;
  if (const auto* o = valueOf(json, "defaultOrientation"); o && o->is_string()) {
    // Lower-casing makes the match ignore case, so "Portrait" works and a name added here must be
    // in lower case. With "sideways" none of the tests hits and the value set above stays.
    auto name = lowerCase(o->get<std::string>());
    if (name == "auto") d.defaultOrientation = VelkiraOrientationMode::autoMode;
    if (name == "portrait") d.defaultOrientation = VelkiraOrientationMode::portrait;
    if (name == "landscape") d.defaultOrientation = VelkiraOrientationMode::landscape;
  }
  d.defaultProfileMode = fallback.defaultProfileMode;
  if (const auto* m = valueOf(json, "defaultProfileMode"); m && m->is_string()) {
    auto name = lowerCase(m->get<std::string>());
    if (name == "auto") d.defaultProfileMode = VelkiraDeviceProfileMode::autoMode;
    if (name == "manual") d.defaultProfileMode = VelkiraDeviceProfileMode::manual;
  }
  d.allowUserOrientationChange =
      readBool(json, {"allowUserOrientationChange"}, fallback.allowUserOrientationChange);
  d.showScreenDiagnostics =
      readBool(json, {"showScreenDiagnostics"}, fallback.showScreenDiagnostics);
  d.enableLowDensityOptimization =
      readBool(json, {"enableLowDensityOptimization"}, fallback.enableLowDensityOptimization);
  d.allowDeviceProfileCustomization =
      readBool(json, {"allowDeviceProfileCustomization"}, fallback.allowDeviceProfileCustomization);
  return d;
}

VelkiraJson VelkiraDisplayConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["defaultOrientation"] = nameOf(defaultOrientation);
  // nameOf gives "auto" or "manual", the texts that fromJson recognises, so the mode survives a
  // round trip.
  j["defaultProfileMode"] = nameOf(defaultProfileMode);
  j["allowUserOrientationChange"] = allowUserOrientationChange;
  j["showScreenDiagnostics"] = showScreenDiagnostics;
  j["enableLowDensityOptimization"] = enableLowDensityOptimization;
  j["allowDeviceProfileCustomization"] = allowDeviceProfileCustomization;
  return j;
}
