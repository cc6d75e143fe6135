#pragma once
// What the splash screen says: the application's name, tagline, version and
// footer. Before the framework is initialised it only knows its own name.
#include <optional>
#include <string>

#include "velkira/src/config/velkira_app_branding.h"

struct VelkiraSplashTexts {
  std::string appName;
  std::optional<std::string> tagline;
  std::optional<std::string> version;
  std::optional<std::string> footer;  // absent when empty

  // branding and appName as the initialised framework gives them; nullptr:
  // not initialised yet.
  static VelkiraSplashTexts compute(const VelkiraAppBranding* branding, const std::string& appName);
  // Of the framework as it stands.
  static VelkiraSplashTexts current();

  bool operator==(const VelkiraSplashTexts&) const = default;
};
