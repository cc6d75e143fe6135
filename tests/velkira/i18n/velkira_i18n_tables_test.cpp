// The framework's built-in translation tables: which keys each language holds,
// in which order, and what a lookup gives across them.
#include "velkira/src/i18n/velkira_i18n_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "velkira/src/i18n/velkira_i18n.h"

namespace {

// Every key of the Spanish and English tables, in table order.
const std::vector<std::string> kI18nTablesAllKeys = {"profile.title",
                                                     "profile.subtitle",
                                                     "profile.change_avatar",
                                                     "profile.name_label",
                                                     "profile.edit_name_tooltip",
                                                     "profile.mode_no_user",
                                                     "profile.mode_anonymous",
                                                     "profile.mode_local",
                                                     "profile.stats",
                                                     "appearance.title",
                                                     "appearance.display_mode",
                                                     "appearance.light",
                                                     "appearance.dark",
                                                     "appearance.system",
                                                     "appearance.palette_title",
                                                     "appearance.palette_subtitle",
                                                     "language.title",
                                                     "language.subtitle",
                                                     "language.select_modal_title",
                                                     "language.select_modal_subtitle",
                                                     "profile.switch_title",
                                                     "profile.new_profile",
                                                     "profile.anonymous_title",
                                                     "profile.anonymous_subtitle",
                                                     "profile.nouser_title",
                                                     "profile.nouser_subtitle",
                                                     "profile.sign_out",
                                                     "profile.sign_out_confirm_title",
                                                     "profile.sign_out_confirm_desc",
                                                     "profile.sign_out_confirm_btn",
                                                     "profile.switched_toast",
                                                     "profile.matches_won",
                                                     "profile.matches_played",
                                                     "workspace.empty_placeholder",
                                                     "common.cancel",
                                                     "common.close",
                                                     "auth.title",
                                                     "auth.subtitle",
                                                     "auth.quick_modes",
                                                     "auth.anonymous_title",
                                                     "auth.anonymous_desc",
                                                     "auth.anonymous_toast",
                                                     "auth.no_user_title",
                                                     "auth.no_user_desc",
                                                     "auth.no_user_toast",
                                                     "auth.local_profiles",
                                                     "auth.create_profile",
                                                     "auth.cloud_account",
                                                     "auth.continue_google",
                                                     "auth.continue_google_desc",
                                                     "auth.continue_email",
                                                     "auth.continue_email_desc",
                                                     "auth.login_success",
                                                     "auth.sign_in_title",
                                                     "auth.sign_up_title",
                                                     "auth.welcome_signin",
                                                     "auth.welcome_signup",
                                                     "auth.signin_subtitle",
                                                     "auth.signup_subtitle",
                                                     "auth.tab_signin",
                                                     "auth.tab_signup",
                                                     "auth.name_label",
                                                     "auth.email_label",
                                                     "auth.password_label",
                                                     "auth.confirm_password_label",
                                                     "auth.error_name_empty",
                                                     "auth.error_email_empty",
                                                     "auth.error_email_invalid",
                                                     "auth.error_password_empty",
                                                     "auth.error_password_length",
                                                     "auth.error_password_mismatch",
                                                     "auth.forgot_password",
                                                     "auth.forgot_password_title",
                                                     "auth.forgot_password_desc",
                                                     "auth.btn_signin",
                                                     "auth.btn_signup",
                                                     "auth.signin_success",
                                                     "auth.signup_success",
                                                     "auth.or_divider",
                                                     "auth.explore_as_guest",
                                                     "auth.send_instructions",
                                                     "auth.reset_sent",
                                                     "profile.account_title",
                                                     "profile.account_guest",
                                                     "profile.account_guest_desc",
                                                     "profile.account_link_btn",
                                                     "profile.account_verified",
                                                     "theme.emerald.name",
                                                     "theme.emerald.desc",
                                                     "theme.glacier_sky.name",
                                                     "theme.glacier_sky.desc",
                                                     "theme.oasis_forest.name",
                                                     "theme.oasis_forest.desc",
                                                     "theme.neon_amethyst.name",
                                                     "theme.neon_amethyst.desc",
                                                     "theme.bordeaux_snow.name",
                                                     "theme.bordeaux_snow.desc",
                                                     "theme.orko_automation.name",
                                                     "theme.orko_automation.desc",
                                                     "theme.indigo_nebula.name",
                                                     "theme.indigo_nebula.desc",
                                                     "theme.royal_sapphire.name",
                                                     "theme.royal_sapphire.desc",
                                                     "theme.sunset_coral.name",
                                                     "theme.sunset_coral.desc",
                                                     "theme.midnight.name",
                                                     "theme.midnight.desc",
                                                     "theme.create_custom",
                                                     "theme.custom_title",
                                                     "theme.custom_subtitle",
                                                     "theme.custom_name",
                                                     "theme.custom_desc",
                                                     "theme.custom_desc_hint",
                                                     "theme.primary_color",
                                                     "theme.secondary_color",
                                                     "theme.font_family",
                                                     "theme.border_radius",
                                                     "theme.radius_flat",
                                                     "theme.radius_sharp",
                                                     "theme.radius_standard",
                                                     "theme.radius_rounded",
                                                     "theme.preview",
                                                     "theme.save_apply",
                                                     "theme.advanced_canvas",
                                                     "theme.advanced_canvas_sub",
                                                     "color_picker.title",
                                                     "color_picker.hex_label",
                                                     "color_picker.palette",
                                                     "color_picker.sliders",
                                                     "profile.create_profile_btn",
                                                     "profile.tab_emojis",
                                                     "profile.tab_photos",
                                                     "profile.custom_photo_url",
                                                     "profile.apply_photo",
                                                     "profile.photo_preview",
                                                     "profile.source_camera",
                                                     "profile.source_gallery",
                                                     "profile.adjust_title",
                                                     "profile.adjust_subtitle",
                                                     "profile.adjust_zoom",
                                                     "profile.adjust_rotate",
                                                     "profile.adjust_reset",
                                                     "profile.adjust_apply",
                                                     "display.title",
                                                     "display.orientation_title",
                                                     "display.mode_auto",
                                                     "display.mode_portrait",
                                                     "display.mode_landscape",
                                                     "display.desc_auto",
                                                     "display.desc_portrait",
                                                     "display.desc_landscape",
                                                     "display.diagnostics_title",
                                                     "device_profile.title",
                                                     "device_profile.screen_title",
                                                     "device_profile.reset_all_tooltip",
                                                     "device_profile.reset_profile_success",
                                                     "device_profile.reset_all_success",
                                                     "device_profile.selection_mode",
                                                     "device_profile.mode_auto_btn",
                                                     "device_profile.mode_manual_btn",
                                                     "device_profile.detected_auto",
                                                     "device_profile.forced_manual",
                                                     "device_profile.select_profile_title",
                                                     "device_profile.options_for",
                                                     "device_profile.reset_btn",
                                                     "device_profile.allow_orientation",
                                                     "device_profile.allow_orientation_desc",
                                                     "device_profile.allow_pinning",
                                                     "device_profile.allow_pinning_desc",
                                                     "device_profile.compact_header",
                                                     "device_profile.compact_header_desc",
                                                     "device_profile.docked_sidebar",
                                                     "device_profile.docked_sidebar_desc",
                                                     "device_profile.footer_limit",
                                                     "device_profile.footer_limit_desc",
                                                     "device_profile.spacing_factor",
                                                     "device_profile.font_scale",
                                                     "device_profile.icon_scale",
                                                     "device_profile.button_height",
                                                     "device_profile.grid_columns",
                                                     "device_profile.grid_columns_desc",
                                                     "device_profile.preview_title",
                                                     "device_profile.preview_text",
                                                     "device_profile.preview_icons",
                                                     "device_profile.preview_button",
                                                     "device_profile.mode_auto",
                                                     "device_profile.mode_manual",
                                                     "nav.scoreboard",
                                                     "nav.templates",
                                                     "nav.history",
                                                     "nav.stats",
                                                     "nav.players",
                                                     "nav.tournaments",
                                                     "nav.settings",
                                                     "nav.more",
                                                     "nav.more_sections",
                                                     "settings.title",
                                                     "settings.subtitle",
                                                     "settings.user_modes",
                                                     "settings.data_management",
                                                     "settings.reset_game",
                                                     "settings.reset_game_desc",
                                                     "settings.clear_history",
                                                     "settings.clear_history_desc",
                                                     "settings.clear_history_confirm",
                                                     "settings.clear_history_confirm_desc",
                                                     "settings.delete_btn",
                                                     "settings.about_title",
                                                     "settings.about_app_desc",
                                                     "settings.about_p2p_title",
                                                     "settings.about_p2p_desc",
                                                     "settings.device_profiles_title",
                                                     "settings.device_profiles_item",
                                                     "settings.device_profiles_desc"};

// The keys only Spanish and English hold.
const std::set<std::string> kI18nTablesSpanishEnglishOnly = {"auth.cloud_account",
                                                             "auth.continue_google",
                                                             "auth.continue_google_desc",
                                                             "auth.continue_email",
                                                             "auth.continue_email_desc",
                                                             "auth.login_success",
                                                             "auth.sign_in_title",
                                                             "auth.sign_up_title",
                                                             "auth.welcome_signin",
                                                             "auth.welcome_signup",
                                                             "auth.signin_subtitle",
                                                             "auth.signup_subtitle",
                                                             "auth.tab_signin",
                                                             "auth.tab_signup",
                                                             "auth.name_label",
                                                             "auth.email_label",
                                                             "auth.password_label",
                                                             "auth.confirm_password_label",
                                                             "auth.error_name_empty",
                                                             "auth.error_email_empty",
                                                             "auth.error_email_invalid",
                                                             "auth.error_password_empty",
                                                             "auth.error_password_length",
                                                             "auth.error_password_mismatch",
                                                             "auth.forgot_password",
                                                             "auth.forgot_password_title",
                                                             "auth.forgot_password_desc",
                                                             "auth.btn_signin",
                                                             "auth.btn_signup",
                                                             "auth.signin_success",
                                                             "auth.signup_success",
                                                             "auth.or_divider",
                                                             "auth.explore_as_guest",
                                                             "auth.send_instructions",
                                                             "auth.reset_sent",
                                                             "profile.account_title",
                                                             "profile.account_guest",
                                                             "profile.account_guest_desc",
                                                             "profile.account_link_btn",
                                                             "profile.account_verified",
                                                             "theme.create_custom",
                                                             "theme.custom_title",
                                                             "theme.custom_subtitle",
                                                             "theme.custom_name",
                                                             "theme.custom_desc",
                                                             "theme.custom_desc_hint",
                                                             "theme.primary_color",
                                                             "theme.secondary_color",
                                                             "theme.font_family",
                                                             "theme.border_radius",
                                                             "theme.radius_flat",
                                                             "theme.radius_sharp",
                                                             "theme.radius_standard",
                                                             "theme.radius_rounded",
                                                             "theme.preview",
                                                             "theme.save_apply",
                                                             "theme.advanced_canvas",
                                                             "theme.advanced_canvas_sub",
                                                             "color_picker.title",
                                                             "color_picker.hex_label",
                                                             "color_picker.palette",
                                                             "color_picker.sliders",
                                                             "profile.create_profile_btn",
                                                             "profile.tab_emojis",
                                                             "profile.tab_photos",
                                                             "profile.custom_photo_url",
                                                             "profile.apply_photo",
                                                             "profile.photo_preview",
                                                             "profile.source_camera",
                                                             "profile.source_gallery",
                                                             "profile.adjust_title",
                                                             "profile.adjust_subtitle",
                                                             "profile.adjust_zoom",
                                                             "profile.adjust_rotate",
                                                             "profile.adjust_reset",
                                                             "profile.adjust_apply",
                                                             "display.title",
                                                             "display.orientation_title",
                                                             "display.mode_auto",
                                                             "display.mode_portrait",
                                                             "display.mode_landscape",
                                                             "display.desc_auto",
                                                             "display.desc_portrait",
                                                             "display.desc_landscape",
                                                             "display.diagnostics_title"};

// Copies the keys of one table in the order the table holds them, repeats included. A comparison
// with an expected vector therefore catches a key that was moved, doubled, dropped or renamed,
// which a set or a map would partly hide.
std::vector<std::string> i18nTablesKeysOf(const VelkiraI18nBuiltInTable& table) {
  std::vector<std::string> keys;
  // The text half of the pair is left aside here; emplace_back builds an owned string from the
  // key, so the result can be compared directly with the expected std::string lists.
  for (const auto& [key, text] : table.entries) keys.emplace_back(key);
  return keys;
}

std::map<std::string, int> i18nTablesGroupsOf(const std::vector<std::string>& keys) {
  std::map<std::string, int> groups;
  // A new group starts at zero because operator[] value-initializes the count before the
  // increment. For a key without a dot, find returns npos and substr takes the whole key, so such
  // a key would form a group of its own and stand out in the comparison.
  for (const auto& key : keys) ++groups[key.substr(0, key.find('.'))];
  return groups;
}

// Collects the distinct placeholders of a text with their braces: "{wins} Victorias / {matches}
// Partidas" gives the set {"{matches}", "{wins}"}. Being a set, it ignores order and repeats, so a
// translation is free to put the matches before the wins where its grammar wants that. A text
// without placeholders gives an empty set.
std::set<std::string> i18nTablesPlaceholdersOf(std::string_view text) {
  std::set<std::string> found;
  // Matches an opening brace, at least one lowercase letter or underscore, and a closing brace.
  // "{Wins}", "{0}" and "{}" do not match, so a placeholder whose name was capitalized in one
  // language counts as lost there. The regex is static because building one is costly and this
  // helper runs for each text of the eight tables, more than a thousand in total.
  static const std::regex placeholder(R"(\{[a-z_]+\})");
  // sregex_iterator works on std::string iterators, which a string_view does not provide. The
  // matches refer back into this copy, so it has to outlive the loop.
  const std::string s(text);
  // A default-constructed sregex_iterator is the end marker; the loop moves from match to match
  // without overlap until it equals that marker.
  for (auto it = std::sregex_iterator(s.begin(), s.end(), placeholder);
       it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

// Puts VelkiraI18n back to its reset state around each test. The chosen language is static state
// shared by the whole process, and most tests here change it, while GoogleTest builds a new
// fixture object for each test. Resetting in the constructor shields a test from what ran before
// it, and resetting in the destructor keeps its language from reaching tests of other fixtures in
// the same program.
struct VelkiraI18nTablesTest : ::testing::Test {
  VelkiraI18nTablesTest() { VelkiraI18n::resetForTesting(); }
  ~VelkiraI18nTablesTest() override { VelkiraI18n::resetForTesting(); }
};

}  // namespace

// Compares the tables with the expected key lists in three steps: first the languages and their
// order, then the sizes of the lists themselves, then the keys of each table. The first two steps
// use ASSERT because the comparisons after them would say little if the languages or the lists
// were already wrong.
TEST_F(VelkiraI18nTablesTest, EightTablesHoldTheirKeysInTableOrder) {
  const auto& tables = VelkiraI18nBuiltInTable::all();
  std::vector<std::string> codes;
  for (const auto& table : tables) codes.emplace_back(table.languageCode);
  // The order counts as well as the set of languages: other tests take the front table as the
  // Spanish one, so moving "es" from first place would make them compare against the wrong
  // language.
  ASSERT_EQ(codes, (std::vector<std::string>{"es", "en", "pt", "fr", "de", "it", "ja", "zh"}));

  // These sizes guard the expectation lists, not the tables. A key added to the product has to be
  // added to the list above and counted here, and to the second list too if the six shorter
  // languages go without it.
  ASSERT_EQ(kI18nTablesAllKeys.size(), 214u);
  ASSERT_EQ(kI18nTablesSpanishEnglishOnly.size(), 85u);
  std::vector<std::string> shorter;
  // Derives the list for the six other languages by leaving out the keys held by two languages.
  // Walking the full list keeps its order, which the set, being sorted by text, could not supply.
  for (const auto& key : kI18nTablesAllKeys) {
    if (!kI18nTablesSpanishEnglishOnly.count(key)) shorter.push_back(key);
  }
  // 214 - 85 = 129. The subtraction works out only if the set removed exactly 85 entries from the
  // list; a misspelled key in the set would match nothing and leave 130, so this catches errors in
  // the lists before the tables are looked at.
  ASSERT_EQ(shorter.size(), 129u);

  for (const auto& table : tables) {
    // Spanish and English carry the full list, and the other six carry the shorter one. A language
    // that gains the remaining translations has to be added to this condition, and to the same
    // condition in the group test below.
    const bool full = table.languageCode == "es" || table.languageCode == "en";
    EXPECT_EQ(i18nTablesKeysOf(table), full ? kI18nTablesAllKeys : shorter) << table.languageCode;
  }
}

// Checks the same tables by group, so that a failure names the area of the product that gained or
// lost keys instead of printing two long lists. A key moved from one group to another leaves the
// total at 214 or 129 but changes two of the counts here.
TEST_F(VelkiraI18nTablesTest, EachGroupHoldsItsNumberOfKeys) {
  struct Group {
    const char* name;
    int full;     // es and en
    int shorter;  // the six others
  };
  // The first column adds up to 214 and the second to 129, matching the totals checked at the end
  // of the loop. The difference of 85 is spread over five groups: auth 35, profile 19, theme 18,
  // display 9 and color_picker 4. The remaining seven groups have equal counts in both columns.
  const Group groups[] = {
      {"auth", 46, 11},     {"profile", 41, 22},    {"theme", 38, 20}, {"device_profile", 35, 35},
      {"settings", 18, 18}, {"display", 9, 0},      {"nav", 9, 9},     {"appearance", 7, 7},
      {"language", 4, 4},   {"color_picker", 4, 0}, {"common", 2, 2},  {"workspace", 1, 1},
  };
  for (const auto& table : VelkiraI18nBuiltInTable::all()) {
    const bool full = table.languageCode == "es" || table.languageCode == "en";
    std::map<std::string, int> expected;
    for (const Group& g : groups) {
      // Groups with a count of zero are left out, since i18nTablesGroupsOf creates an entry only
      // when it meets a key. With {display: 0} in the expected map, the comparison would fail for
      // Portuguese even though its table is right.
      if ((full ? g.full : g.shorter) > 0) expected[g.name] = full ? g.full : g.shorter;
    }
    EXPECT_EQ(i18nTablesGroupsOf(i18nTablesKeysOf(table)), expected) << table.languageCode;
    // Repeats the total on the table itself, without going through the grouping helper, so the
    // check does not depend on how keys are split at the dot.
    EXPECT_EQ(table.entries.size(), full ? 214u : 129u) << table.languageCode;
  }
}

// Goes over the tables twice. The first round checks each text by itself and against the
// placeholders of the Spanish text with the same key; the second counts how many texts a language
// shares with Spanish. Spanish is the reference in both because its table comes first and holds
// the full list of keys.
TEST_F(VelkiraI18nTablesTest, EveryTextIsWrittenAndKeepsTheKeysPlaceholders) {
  const auto& tables = VelkiraI18nBuiltInTable::all();
  std::map<std::string, std::set<std::string>> spanishPlaceholders;
  for (const auto& [key, text] : tables.front().entries) {
    // Indexes the Spanish placeholders by key, so the loop below needs one lookup per text instead
    // of a search through the table. Keys whose text has no placeholder are stored too, with an
    // empty set, which then demands that the translations have none either.
    spanishPlaceholders[std::string(key)] = i18nTablesPlaceholdersOf(text);
  }
  // Gathers the placeholders met in the tables of all languages, for the comparison after the
  // loop.
  std::set<std::string> used;
  for (const auto& table : tables) {
    for (const auto& [key, text] : table.entries) {
      // A text that is present but empty would count as held by the table, so the key checks of
      // the other tests would not notice it.
      EXPECT_FALSE(text.empty()) << table.languageCode << " " << key;
      // A placeholder lost or renamed in one language would show as "{wins}".
      EXPECT_EQ(i18nTablesPlaceholdersOf(text), spanishPlaceholders[std::string(key)])
          << table.languageCode << " " << key << ": " << text;
      // Inserting one at a time merges the sets; a placeholder seen in eight languages still takes
      // one place in the result.
      for (const auto& p : i18nTablesPlaceholdersOf(text)) used.insert(p);
    }
  }
  // The six names are the ones callers have to pass as arguments, without the braces. Comparing
  // the whole set works both ways: a new placeholder has to be entered here, and one that
  // disappears from the last text using it has to be taken out.
  EXPECT_EQ(used, (std::set<std::string>{"{wins}", "{matches}", "{profile}", "{count}", "{scale}",
                                         "{height}"}));
  // Languages read differently: a table that repeated the Spanish throughout would be no
  // translation. Names (ORKO Automation, Emojis, Zoom) may stay as they are.
  for (const auto& table : tables) {
    // Compared with itself, the Spanish table would match in all its 214 texts and exceed the
    // limit.
    if (table.languageCode == "es") continue;
    int sameAsSpanish = 0;
    for (const auto& [key, text] : table.entries) {
      // Searches the Spanish table for each entry, which takes about 28,000 pair comparisons for a
      // language with 129 keys and about 46,000 for English. That is small enough for a test and
      // needs no second index.
      for (const auto& [esKey, esText] : tables.front().entries) {
        // The key has to match along with the text. A word that happens to equal the Spanish text
        // of some other key is not counted.
        if (esKey == key && esText == text) ++sameAsSpanish;
      }
    }
    // Nineteen equal texts still pass and twenty fail. The limit is the same for English with 214
    // texts and for the languages with 129, so it allows a slightly larger share in the shorter
    // tables.
    EXPECT_LT(sameAsSpanish, 20) << table.languageCode;
  }
}

// Selects each language in turn and looks up the keys its table holds, which ties the tables to
// the lookup code: the other table tests read the entries directly and would pass even if a
// language were not reachable through translate.
TEST_F(VelkiraI18nTablesTest, LookupsReachEveryRegisteredText) {
  for (const auto& table : VelkiraI18nBuiltInTable::all()) {
    // Has to come before the lookups, since translate takes no language and answers from the one
    // chosen last. The language code is passed as an owned string and the other two arguments stay
    // empty. Calling it again for the next table replaces the earlier choice without a reset in
    // between.
    VelkiraI18n::resolveInitialLocale(std::string(table.languageCode), {}, {});
    for (const auto& [key, text] : table.entries) {
      // The fallback "(sin texto)" makes a failed lookup visible in the test output. No arguments
      // are passed, so texts with placeholders come back with the braces in place and can be
      // compared with the table as they stand.
      EXPECT_EQ(VelkiraI18n::translate(key, "(sin texto)"), text)
          << table.languageCode << " " << key;
    }
  }
}

// Looks up four keys that the Portuguese table does not hold and expects the Spanish text for
// them. The keys come from four different groups, and the English table holds them too, so the
// test also shows that the fallback goes to Spanish and not to English.
TEST_F(VelkiraI18nTablesTest, AKeyOnlySpanishHoldsFallsBackToSpanish) {
  // Reads the expected text straight from the front table, so the expectation does not depend on
  // the lookup being tested. The scan is linear and returns an empty string when no entry has the
  // key.
  const auto spanish = [](std::string_view key) {
    for (const auto& [k, text] : VelkiraI18nBuiltInTable::all().front().entries) {
      if (k == key) return std::string(text);
    }
    return std::string();
  };
  VelkiraI18n::resolveInitialLocale("pt", {}, {});
  for (const char* key :
       {"auth.tab_signin", "theme.preview", "display.title", "color_picker.title"}) {
    // Makes sure the expectation is a real text. If a key were renamed in the Spanish table, the
    // helper would return an empty string, and this line would name the key instead of leaving a
    // puzzling mismatch in the next one.
    ASSERT_FALSE(spanish(key).empty()) << key;
    // Spanish ranks before the caller's fallback: "x" would come back only if the Spanish table
    // had no text for the key either.
    EXPECT_EQ(VelkiraI18n::translate(key, "x"), spanish(key)) << key;
  }
  // English holds them all.
  VelkiraI18n::resolveInitialLocale("en", {}, {});
  // The same key gave the Spanish text under "pt" and has to give a different one under "en", so
  // the fallback steps in only where the chosen language has no entry of its own.
  EXPECT_NE(VelkiraI18n::translate("auth.tab_signin", "x"), spanish("auth.tab_signin"));
}

// Checks that arguments are put into a text by name and that a text is left alone when none are
// given. The key profile.stats suits this because its text has two placeholders, so filling just
// the first one would be noticed.
TEST_F(VelkiraI18nTablesTest, ProfileStatsFillsBothPlaceholders) {
  VelkiraI18n::resolveInitialLocale("es", {}, {});
  // The argument names are written without braces: "wins" fills "{wins}". The values are integers
  // and appear as plain decimal text, so 3 and 5 turn "{wins} Victorias / {matches} Partidas" into
  // "3 Victorias / 5 Partidas".
  EXPECT_EQ(VelkiraI18n::translate("profile.stats", "x", {{"wins", 3}, {"matches", 5}}),
            "3 Victorias / 5 Partidas");
  // Without arguments the table's text stands as it is.
  EXPECT_EQ(VelkiraI18n::translate("profile.stats", "x"), "{wins} Victorias / {matches} Partidas");
}
