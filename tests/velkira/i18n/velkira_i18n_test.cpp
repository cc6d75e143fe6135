/*
 * Checks how VelkiraI18n picks a locale, finds a text for a key and fills in its placeholders. The
 * class is driven through static calls, so locale and registered texts are shared by the whole
 * process and the fixture resets them around each of its tests. A test first resolves a locale,
 * from explicit lists or from the desktop's environment variables, and then asks translate for
 * texts. Lookup goes from the current language to Spanish to the text the caller passed.
 */
#include "velkira/src/i18n/velkira_i18n.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "velkira/src/config/velkira_config.h"
#include "velkira/src/i18n/velkira_i18n_config.h"
#include "velkira/src/i18n/velkira_language.h"

namespace {

struct VelkiraI18nTest : ::testing::Test {
  // Resetting on both sides keeps texts and locale left by an earlier test out of this one, and
  // this one's out of whatever runs next in the process.
  VelkiraI18nTest() { VelkiraI18n::resetForTesting(); }
  ~VelkiraI18nTest() override { VelkiraI18n::resetForTesting(); }

  // Passes code as the configured default, which wins without being in the supported list; both
  // lists can therefore stay empty, and even "ko", which has no table, can be selected.
  static void useLocale(const std::string& code) {
    VelkiraI18n::resolveInitialLocale(code, {}, {});
  }
};

// The desktop's language variables for one test, put back afterwards.
class DesktopLanguages {
 public:
  // Clears all four variables before setting LANGUAGE, so that the locale of the machine running
  // the tests cannot influence the result.
  explicit DesktopLanguages(const char* language) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(name);
      // The value is copied into a string before unsetenv, because the pointer from getenv may not
      // stay valid once the environment changes. nullopt records that the variable was absent.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(name);
    }
    setenv("LANGUAGE", language, 1);
  }
  ~DesktopLanguages() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        // A variable that was absent is removed again; setting it to an empty text would leave the
        // environment different from before.
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(VelkiraI18nTest, TheWorkspacePlaceholderInEveryLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"es", "Espacio de trabajo disponible"}, {"en", "Available workspace"},
      {"pt", "Espaço de trabalho disponível"}, {"fr", "Espace de travail disponible"},
      {"de", "Verfügbarer Arbeitsbereich"},    {"it", "Spazio di lavoro disponibile"},
      {"ja", "利用可能なワークスペース"},      {"zh", "可用工作区"},
  };
  for (const auto& [code, text] : cases) {
    // The caller's text is the Spanish one, so a language lacking this entry would return Spanish
    // and fail its comparison.
    useLocale(code);
    EXPECT_EQ(
        VelkiraI18n::translate("workspace.empty_placeholder", "Espacio de trabajo disponible"),
        text)
        << code;
  }
}

TEST_F(VelkiraI18nTest, FallsBackToSpanishThenToTheCallersText) {
  useLocale("pt");
  // auth.tab_signin has a Spanish (and an English) text only.
  EXPECT_EQ(VelkiraI18n::translate("auth.tab_signin", "x"), "Iniciar sesión");
  EXPECT_EQ(VelkiraI18n::translate("notifications.title", "Notificaciones"), "Notificaciones");
  // A language without any table.
  useLocale("ko");
  EXPECT_EQ(VelkiraI18n::translate("workspace.empty_placeholder", "x"),
            "Espacio de trabajo disponible");
}

TEST_F(VelkiraI18nTest, PlaceholdersAreReplacedInOrderAndUnnamedOnesStay) {
  // A name is replaced wherever it occurs, so both {count} become 2. The double 1.5 prints without
  // trailing zeros, and {height} stays because no value is given for it.
  EXPECT_EQ(VelkiraI18n::translate("no.such_key", "{count} de {count} con {scale}x y {height}",
                                   {{"count", 2}, {"scale", 1.5}}),
            "2 de 2 con 1.5x y {height}");
  // Each replacement works on the result of the one before.
  EXPECT_EQ(VelkiraI18n::translate("no.such_key", "{a}", {{"a", "{b}"}, {"b", "fin"}}), "fin");
  EXPECT_EQ(VelkiraI18n::translate("no.such_key", "{profile}", {{"profile", "Ana"}}), "Ana");
}

// The order of calls is the point here: the built-in texts enter at the first translate, so that
// call separates the registrations they override from those that override them.
TEST_F(VelkiraI18nTest, TheBuiltInTablesAreRegisteredAtTheFirstTranslateOverEarlierEntries) {
  VelkiraI18n::registerTranslations(
      "es", {{"workspace.empty_placeholder", "propio"}, {"test.only_es", "solo en español"}});
  useLocale("pt");
  EXPECT_EQ(VelkiraI18n::translate("workspace.empty_placeholder", "x"),
            "Espaço de trabalho disponível");
  // Portuguese has no such key, so the Spanish entry answers. That it survived the first translate
  // shows that the built-in texts are merged key by key and do not replace the whole table.
  EXPECT_EQ(VelkiraI18n::translate("test.only_es", "x"), "solo en español");
  useLocale("es");
  EXPECT_EQ(VelkiraI18n::translate("workspace.empty_placeholder", "x"),
            "Espacio de trabajo disponible")
      << "the built-in Spanish text replaces the one registered first";
  // Registered after the first translate, a text replaces the built-in one.
  VelkiraI18n::registerTranslations("es", {{"workspace.empty_placeholder", "después"}});
  EXPECT_EQ(VelkiraI18n::translate("workspace.empty_placeholder", "x"), "después");
}

TEST_F(VelkiraI18nTest, ResolvesTheInitialLocale) {
  const std::vector<std::string> configured = {"es", "en", "pt", "fr", "de", "it"};
  // A system entry is matched by its language part, and the result is spelled as in the supported
  // list. With {"es", "EN"}, en_GB gives "EN"; with {"es", "he"}, the old code in iw_IL becomes
  // he. In the second case both Japanese entries match nothing configured, so fr_FR decides before
  // en is reached.
  struct Case {
    const char* name;
    std::optional<std::string> defaultLocale;
    std::vector<std::string> supported;
    std::vector<std::string> system;
    std::string expected;
  } cases[] = {
      {"a configured default wins, supported or not", "ja", configured, {"en_US.UTF-8"}, "ja"},
      {"the desktop's first matching language",
       std::nullopt,
       configured,
       {"ja_JP.UTF-8", "ja", "fr_FR", "en"},
       "fr"},
      {"the supported order breaks no tie", std::nullopt, configured, {"de", "en"}, "de"},
      {"only Japanese: the first configured locale",
       std::nullopt,
       configured,
       {"ja_JP", "ja"},
       "es"},
      {"deprecated codes are replaced on both sides", std::nullopt, {"es", "he"}, {"iw_IL"}, "he"},
      {"compared in lower case", std::nullopt, {"es", "EN"}, {"en_GB"}, "EN"},
      {"no supported locale", std::nullopt, {}, {"en"}, "es"},
  };
  for (const auto& c : cases) {
    // The fixture resets once per test only, so each case needs its own reset to start without the
    // locale of the case before.
    VelkiraI18n::resetForTesting();
    EXPECT_EQ(VelkiraI18n::resolveInitialLocale(c.defaultLocale, c.supported, c.system), c.expected)
        << c.name;
    EXPECT_EQ(VelkiraI18n::currentLocale(), c.expected) << c.name;
    EXPECT_EQ(VelkiraI18n::localeNotifier().state(), c.expected) << c.name;
  }
}

TEST_F(VelkiraI18nTest, TheDesktopsLanguagesComeFromTheEnvironment) {
  // The answers below follow the environment, which works only while the built-in defaultLocale is
  // unset, since a configured default would win.
  const auto builtIn = VelkiraConfig::defaults().i18n;
  {
    DesktopLanguages desktop("ja_JP.UTF-8");
    // Without a third argument the system languages are read from the environment. Japanese is not
    // among the configured locales, so Spanish is chosen.
    EXPECT_EQ(VelkiraI18n::resolveInitialLocale(builtIn.defaultLocale, builtIn.supportedLocales),
              "es");
    // The toolkit is still offered all eight.
    EXPECT_EQ(VelkiraI18n::supportedLocales(),
              (std::vector<std::string>{"es", "en", "pt", "fr", "de", "it", "ja", "zh"}));
  }
  {
    // LANGUAGE may hold a colon-separated list in order of preference: pt_BR matches pt before en
    // is considered.
    DesktopLanguages desktop("pt_BR:en");
    EXPECT_EQ(VelkiraI18n::resolveInitialLocale(builtIn.defaultLocale, builtIn.supportedLocales),
              "pt");
  }
  {
    DesktopLanguages desktop("en_US");
    VelkiraI18n::resolveInitialLocale(builtIn.defaultLocale, builtIn.supportedLocales);
    EXPECT_EQ(VelkiraI18n::translate("workspace.empty_placeholder", "x"), "Available workspace");
  }
}

TEST_F(VelkiraI18nTest, TheLocaleNotifierTellsItsListeners) {
  std::vector<std::string> heard;
  auto sub = VelkiraI18n::localeNotifier().addListener(
      [&](const std::string&, const std::string& next) { heard.push_back(next); });
  VelkiraI18n::resolveInitialLocale("de", {}, {});
  // Comparing the whole vector also fails if the listener is told more than once.
  EXPECT_EQ(heard, std::vector<std::string>{"de"});
}

TEST(VelkiraLanguage, TheBuiltInListInItsOrder) {
  const auto& list = VelkiraLanguage::builtIn();
  // A fatal assertion, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0], (VelkiraLanguage{"es", "Español", "🇪🇸", std::nullopt}));
  EXPECT_EQ(list[6], (VelkiraLanguage{"ja", "日本語", "🇯🇵", std::nullopt}));
  EXPECT_EQ(list[7].nativeName, "中文");
}
