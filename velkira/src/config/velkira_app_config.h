/*
 * Carries the application section's values with their starting defaults; fromJson returns a new
 * record and leaves the fallback unchanged.
 */
#pragma once
// The application section, "app": names, versions and the branding.
#include <cstdint>
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_app_branding.h"

struct VelkiraAppConfig {
  // Empty means no id, and toJson then leaves the key out.
  std::string id;
  std::string name = "Ostrane Velkira";
  std::optional<std::string> tagline = "Modern Cross-Platform Framework";
  std::string version = "1.0.0";
  int64_t buildNumber = 1;
  std::string environment = "production";
  std::optional<std::string> footerText = "Powered by Ostrane Velkira";
  VelkiraAppBranding branding;
  std::string velkiraVersion = "0.1.0";

  static VelkiraAppConfig fromJson(const VelkiraJson& json, const VelkiraAppConfig& fallback);
  VelkiraJson toJson() const;
};
