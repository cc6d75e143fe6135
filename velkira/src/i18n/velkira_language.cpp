/*
 * Keeps the built-in languages in one static list, built at the first call and returned by
 * reference; VelkiraI18n::supportedLocales takes its codes from it in this order.
 */
#include "velkira/src/i18n/velkira_language.h"

const std::vector<VelkiraLanguage>& VelkiraLanguage::builtIn() {
  static const std::vector<VelkiraLanguage> list = {
      {"es", "Español", "🇪🇸", std::nullopt},   {"en", "English", "🇬🇧", std::nullopt},
      {"pt", "Português", "🇧🇷", std::nullopt}, {"fr", "Français", "🇫🇷", std::nullopt},
      {"de", "Deutsch", "🇩🇪", std::nullopt},   {"it", "Italiano", "🇮🇹", std::nullopt},
      {"ja", "日本語", "🇯🇵", std::nullopt},    {"zh", "中文", "🇨🇳", std::nullopt},
  };
  return list;
}
