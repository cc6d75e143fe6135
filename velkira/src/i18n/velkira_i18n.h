#pragma once
// VelkiraI18n: the framework's own translations. Texts are looked up by key in
// the table of the current locale, then in the Spanish table, and in the end the
// caller's own (Spanish) text is used, so a key no table holds still reads well.
//
// The current locale is a language code ("es"), chosen once at start-up by
// resolveInitialLocale and kept for the run; localeNotifier tells the views that
// rebuild on it. The built-in tables are registered at the first translate.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/state/notifier.h"
#include "velkira/src/config/config_json.h"

class VelkiraI18n {
 public:
  using Table = std::unordered_map<std::string, std::string>;

  // The text for key in the current locale, else in Spanish, else fallback.
  static std::string translate(std::string_view key, std::string_view fallback);
  // The same, then every "{name}" of args (an object, taken in its order) replaced
  // by the value's text form (a string as it stands, 3 as "3"). Placeholders args
  // does not name stay as they are.
  static std::string translate(std::string_view key, std::string_view fallback,
                               const VelkiraJson& args);

  // Merges entries into a language's table; a key already there takes the new text.
  static void registerTranslations(const std::string& languageCode, const Table& entries);

  // The eight built-in locales in their order, as a new list.
  static std::vector<std::string> supportedLocales();

  // Chooses the current locale: defaultLocale when set; else the first of
  // supportedLocales whose language matches one of the desktop's preferred
  // languages (in the desktop's order); else the first supported locale; else "es".
  // Sets the current locale and the notifier and returns it.
  static std::string resolveInitialLocale(const std::optional<std::string>& defaultLocale,
                                          const std::vector<std::string>& supportedLocales);
  // The same with the desktop's preferred languages given.
  static std::string resolveInitialLocale(const std::optional<std::string>& defaultLocale,
                                          const std::vector<std::string>& supportedLocales,
                                          const std::vector<std::string>& systemLocales);
  // The desktop's preferred languages, most preferred first (LANGUAGE, LC_ALL,
  // LC_MESSAGES, LANG as GLib reads them), without the "C"/"POSIX" locale.
  static std::vector<std::string> systemLocales();

  // The language code of a locale name ("pt_BR.UTF-8" -> "pt"), in lower case,
  // with deprecated codes replaced by their current ones ("iw" -> "he").
  static std::string canonicalLanguageCode(std::string_view locale);

  static const std::string& currentLocale();
  static platform::state::StateNotifier<std::string>& localeNotifier();

  // Back to the state of a fresh process (no tables, "es"); listeners kept. For tests.
  static void resetForTesting();
};
