#pragma once
// The configuration's "i18n" section. Locales are language codes ("es").
#include <optional>
#include <string>
#include <vector>

#include "velkira/src/config/config_json.h"

struct VelkiraI18nConfig {
  // Absent: the locale follows the system.
  std::optional<std::string> defaultLocale;
  std::vector<std::string> supportedLocales = {"es", "en", "pt", "fr", "de", "it"};
  std::string translationsPath = "assets/i18n";

  // "defaultLocale" "" or "system" (any case) follows the system; an empty or
  // non-list "supportedLocales" keeps the fallback's list.
  static VelkiraI18nConfig fromJson(const VelkiraJson& json, const VelkiraI18nConfig& fallback);
  VelkiraJson toJson() const;
};
