#pragma once
// The splash screen section, "ui.splashScreen". Read by nothing: the splash
// screen's timings are fixed.
#include <cstdint>

#include "velkira/src/config/config_json.h"

struct VelkiraSplashScreenConfig {
  bool showProgressBar = true;
  bool showVersion = true;
  int64_t fadeDurationMs = 800;

  static VelkiraSplashScreenConfig fromJson(const VelkiraJson& json,
                                            const VelkiraSplashScreenConfig& fallback);
  VelkiraJson toJson() const;
};
