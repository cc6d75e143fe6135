/*
 * Reads the splash screen's settings over a fallback and writes them back under the same keys.
 */
#include "velkira/src/config/velkira_splash_screen_config.h"

using namespace velkira_config;

VelkiraSplashScreenConfig VelkiraSplashScreenConfig::fromJson(
    const VelkiraJson& json, const VelkiraSplashScreenConfig& fallback) {
  VelkiraSplashScreenConfig s;
  s.showProgressBar = readBool(json, {"showProgressBar"}, fallback.showProgressBar);
  s.showVersion = readBool(json, {"showVersion"}, fallback.showVersion);
  // Read as a whole number of milliseconds to fit the integer member; 800 is 0.8 seconds.
  s.fadeDurationMs = readInteger(json, {"fadeDurationMs"}, fallback.fadeDurationMs);
  return s;
}

VelkiraJson VelkiraSplashScreenConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  // False is written out too, so it overrides a fallback that says true.
  j["showProgressBar"] = showProgressBar;
  j["showVersion"] = showVersion;
  j["fadeDurationMs"] = fadeDurationMs;
  return j;
}
