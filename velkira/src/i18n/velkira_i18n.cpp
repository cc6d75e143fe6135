/*
 * Serves texts from tables kept per language and chooses the locale they are read in. Tables and
 * current locale share one static state, which the first translate fills with the built-in tables.
 * resolveInitialLocale writes the chosen locale twice, into that state for translate and into the
 * notifier for its listeners, so a change to one must go with the other.
 */
#include "velkira/src/i18n/velkira_i18n.h"

#include <glib.h>

#include <utility>

#include "velkira/src/i18n/velkira_i18n_tables.h"
#include "velkira/src/i18n/velkira_language.h"

namespace {

struct I18nState {
  std::unordered_map<std::string, VelkiraI18n::Table> translations;
  std::string currentLocale = "es";
  bool builtInRegistered = false;
};

I18nState& i18nState() {
  static I18nState s;
  return s;
}

// The merge lets the later text win, so a text meant to replace a built-in one has to be
// registered after the first translate.
void ensureBuiltInTables() {
  auto& s = i18nState();
  if (s.builtInRegistered) return;
  s.builtInRegistered = true;
  for (const auto& table : VelkiraI18nBuiltInTable::all()) {
    VelkiraI18n::Table entries;
    for (const auto& [key, text] : table.entries) entries.emplace(key, text);
    VelkiraI18n::registerTranslations(std::string(table.languageCode), entries);
  }
}

// nullptr covers a missing table and a missing key alike. A key with an empty text counts as found
// and ends the fallback chain. The pointer leads into the table, so translate copies the text at
// once.
const std::string* lookup(const std::string& language, std::string_view key) {
  auto& translations = i18nState().translations;
  auto table = translations.find(language);
  if (table == translations.end()) return nullptr;
  auto text = table->second.find(std::string(key));
  return text == table->second.end() ? nullptr : &text->second;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty search text matches at every position without moving start on, so the loop would
  // never end.
  if (from.empty()) return;
  std::string out;
  std::size_t start = 0;
  // The search goes on in the source text after each match, so inserted text is not searched
  // again: "a" to "aa" turns "aba" into "aabaa".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

}  // namespace

std::string VelkiraI18n::translate(std::string_view key, std::string_view fallback) {
  ensureBuiltInTables();
  if (const auto* text = lookup(i18nState().currentLocale, key)) return *text;
  if (const auto* text = lookup("es", key)) return *text;
  return std::string(fallback);
}

std::string VelkiraI18n::translate(std::string_view key, std::string_view fallback,
                                   const VelkiraJson& args) {
  std::string text = translate(key, fallback);
  if (!args.is_object()) return text;
  // Each argument works on the result of the one before, so a value may bring in a later
  // placeholder: "{a}" with a = "{b}", then b = "x", ends as "x".
  for (const auto& [name, value] : args.items()) {
    replaceAll(text, "{" + name + "}", velkira_config::textForm(value));
  }
  return text;
}

void VelkiraI18n::registerTranslations(const std::string& languageCode, const Table& entries) {
  auto& table = i18nState().translations[languageCode];
  for (const auto& [key, text] : entries) table[key] = text;
}

std::vector<std::string> VelkiraI18n::supportedLocales() {
  std::vector<std::string> codes;
  for (const auto& language : VelkiraLanguage::builtIn()) codes.push_back(language.code);
  return codes;
}

std::string VelkiraI18n::canonicalLanguageCode(std::string_view locale) {
  // Without a separator, end is npos and the whole name is taken.
  const auto end = locale.find_first_of("_-.@");
  std::string code = velkira_config::lowerCase(locale.substr(0, end));
  static const std::pair<const char*, const char*> deprecated[] = {
      {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
  for (const auto& [old, current] : deprecated) {
    if (code == old) return current;
  }
  return code;
}

std::vector<std::string> VelkiraI18n::systemLocales() {
  std::vector<std::string> locales;
  const gchar* const* names = g_get_language_names();
  // GLib owns this null-terminated list, so nothing is freed here.
  for (auto* n = names; n && *n; ++n) {
    const std::string name = *n;
    if (name.empty() || name == "C" || name.rfind("C.", 0) == 0 || name == "POSIX") continue;
    locales.push_back(name);
  }
  return locales;
}

std::string VelkiraI18n::resolveInitialLocale(const std::optional<std::string>& defaultLocale,
                                              const std::vector<std::string>& supportedLocales) {
  std::vector<std::string> system;
  bool systemRead = true;
  try {
    system = systemLocales();
  } catch (...) {
    systemRead = false;
  }
  // A given default needs no system languages and goes on below. With neither, Spanish is set
  // without consulting supportedLocales.
  if (!systemRead && !defaultLocale) {
    i18nState().currentLocale = "es";
    localeNotifier().set("es");
    return "es";
  }
  return resolveInitialLocale(defaultLocale, supportedLocales, system);
}

std::string VelkiraI18n::resolveInitialLocale(const std::optional<std::string>& defaultLocale,
                                              const std::vector<std::string>& supportedLocales,
                                              const std::vector<std::string>& systemLocales) {
  std::optional<std::string> chosen = defaultLocale;
  // The desktop's order decides, not the supported one: "fr_CA" then "en" against {"en", "fr"}
  // gives "fr". The supported entry is returned as it was written.
  for (std::size_t i = 0; !chosen && i < systemLocales.size(); ++i) {
    const std::string wanted = canonicalLanguageCode(systemLocales[i]);
    for (const auto& supported : supportedLocales) {
      if (canonicalLanguageCode(supported) == wanted) {
        chosen = supported;
        break;
      }
    }
  }
  if (!chosen && !supportedLocales.empty()) chosen = supportedLocales.front();
  const std::string locale = chosen.value_or("es");
  i18nState().currentLocale = locale;
  localeNotifier().set(locale);
  return locale;
}

const std::string& VelkiraI18n::currentLocale() {
  return i18nState().currentLocale;
}

// Kept outside I18nState, so that assigning a fresh state leaves the notifier and its listeners in
// place.
platform::state::StateNotifier<std::string>& VelkiraI18n::localeNotifier() {
  static platform::state::StateNotifier<std::string> notifier("es");
  return notifier;
}

void VelkiraI18n::resetForTesting() {
  i18nState() = I18nState{};
  if (localeNotifier().state() != "es") localeNotifier().set("es");
}
