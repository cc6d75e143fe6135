/*
 * Reads the i18n section over a fallback configuration and writes it back in a form that fromJson
 * reads to the same locale choice.
 */
#include "velkira/src/i18n/velkira_i18n_config.h"

using namespace velkira_config;

VelkiraI18nConfig VelkiraI18nConfig::fromJson(const VelkiraJson& json,
                                              const VelkiraI18nConfig& fallback) {
  VelkiraI18nConfig c;
  if (auto locale = firstValue(json, {"defaultLocale"})) {
    auto code = asString(*locale.value, locale.key);
    // This overrides a fallback that names a locale; only a missing key inherits it.
    if (code.empty() || lowerCase(code) == "system") {
      c.defaultLocale = std::nullopt;
    } else {
      c.defaultLocale = code;
    }
  } else {
    c.defaultLocale = fallback.defaultLocale;
  }
  const auto* list = valueOf(json, "supportedLocales");
  if (list && list->is_array() && !list->empty()) {
    // The struct starts with its default list, which would otherwise stay in front of these codes.
    c.supportedLocales.clear();
    size_t i = 0;
    for (const auto& code : *list) {
      // The index names the entry: the second is "supportedLocales.1".
      c.supportedLocales.push_back(asString(code, "supportedLocales." + std::to_string(i++)));
    }
  } else {
    c.supportedLocales = fallback.supportedLocales;
  }
  c.translationsPath = readString(json, {"translationsPath"}, fallback.translationsPath);
  return c;
}

VelkiraJson VelkiraI18nConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  // Written out, because a missing key would take the fallback's locale when read back.
  j["defaultLocale"] = defaultLocale ? *defaultLocale : std::string("system");
  j["supportedLocales"] = supportedLocales;
  j["translationsPath"] = translationsPath;
  return j;
}
