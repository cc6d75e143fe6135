/*
 * Takes theme definitions from JSON through fromJson and toThemeData, and checks both the flat
 * fields and the built material theme inside the result. The manager tests then register such
 * lists and read them back by id and position, from the built-in configuration and from an asset
 * merged over it. The registered list is shared by the whole process, so each test that registers
 * themes ends by registering an empty list. The last test compares a theme written in code with
 * one built from its two colours.
 */
#include "velkira/src/ui/theme/velkira_theme_data.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_loop.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_theme.h"
#include "velkira/src/ui/theme/velkira_theme_manager.h"
#include "velkira/src/ui/theme/velkira_themes.h"

namespace {

using namespace velkira_colors;

// The order counts as much as the names: the tests compare whole lists, read orko_automation at
// index 5, and drop midnight by leaving out the last entry.
const std::vector<std::string> kBuiltInIds = {
    "emerald",         "glacier_sky",   "oasis_forest",   "neon_amethyst", "bordeaux_snow",
    "orko_automation", "indigo_nebula", "royal_sapphire", "sunset_coral",  "midnight"};

std::vector<VelkiraThemeData> built(const VelkiraConfig& config) {
  std::vector<VelkiraThemeData> themes;
  for (const auto& d : config.theme.themes) themes.push_back(toThemeData(d));
  return themes;
}

std::vector<std::string> idsOf(const std::vector<VelkiraThemeData>& themes) {
  std::vector<std::string> ids;
  for (const auto& t : themes) ids.push_back(t.id);
  return ids;
}

TEST(VelkiraThemeDataTest, EmptyDefinitionBuildsTheDefaultGreenTheme) {
  VelkiraThemeData t = toThemeData(VelkiraThemeDefinition::fromJson(VelkiraJson::object()));
  EXPECT_EQ(t.id, "custom");
  EXPECT_EQ(t.name, "custom");
  EXPECT_EQ(t.description, std::nullopt);
  EXPECT_EQ(t.primaryColor, VelkiraColor(0xFF28A745));
  EXPECT_EQ(t.secondaryColor, std::nullopt);
  EXPECT_EQ(t.fontFamily, "Inter");
  EXPECT_EQ(t.borderRadiusValue, 12);
  EXPECT_FALSE(t.isCustom);
  EXPECT_EQ(t.barBackgroundColor, std::nullopt);
  EXPECT_EQ(t.workspaceBackgroundColor, std::nullopt);
  // Built from the default green with no secondary and no options. Equal schemes and bar colours
  // show that an empty definition adds no override of its own.
  VelkiraMaterialTheme plain =
      VelkiraTheme::build(VelkiraBrightness::light, 0xFF28A745, std::nullopt);
  EXPECT_EQ(t.themeData.colorScheme, plain.colorScheme);
  EXPECT_EQ(t.themeData.appBar.backgroundColor, plain.appBar.backgroundColor);
  EXPECT_EQ(t.themeData.card.shape, VelkiraCornerShape::all(12));
}

TEST(VelkiraThemeDataTest, UnparsableColoursBecomeTransparentExceptThePrimary) {
  VelkiraJson json = {{"primaryColor", "verde"},
                      {"secondaryColor", "#12"},
                      {"surfaceColor", "#zzzzzz"},
                      {"barBackgroundColor", ""}};
  VelkiraThemeData t = toThemeData(VelkiraThemeDefinition::fromJson(json));
  // The primary seeds the scheme, and here it falls back to the default green instead of turning
  // transparent.
  EXPECT_EQ(t.primaryColor, VelkiraColor(0xFF28A745));
  EXPECT_EQ(t.secondaryColor, kTransparent);  // set but unparsable: transparent, not empty
  EXPECT_EQ(t.surfaceColor, kTransparent);
  EXPECT_EQ(t.barBackgroundColor, kTransparent);
  EXPECT_EQ(t.themeData.colorScheme.secondary, kTransparent);
  EXPECT_EQ(t.themeData.colorScheme.surface, kTransparent);
  EXPECT_EQ(t.themeData.appBar.backgroundColor, kTransparent);
}

TEST(VelkiraThemeDataTest, OverridesOfTheDefinitionReachTheBuiltTheme) {
  VelkiraJson json = {{"id", "bordeaux_snow"},
                      {"primaryColor", "#4A154B"},
                      {"secondaryColor", "#ECB22E"},
                      {"darkPrimaryColor", "#6B1D6F"},
                      {"barBackgroundColor", "#350D36"},
                      {"scaffoldBackgroundColor", "#FFFFFF"},
                      {"surfaceColor", "#FFFFFF"},
                      {"notificationBackground", "#350D36"},
                      {"notificationBadgeColor", "#ECB22E"},
                      {"borderRadiusValue", 20},
                      {"primary", 4280854341}};  // "primaryColor" is read first
  // The integer under "primary" is 0xFF28A745, the default green, so the first check would fail if
  // that key won over "primaryColor".
  VelkiraThemeData t = toThemeData(VelkiraThemeDefinition::fromJson(json));
  EXPECT_EQ(t.primaryColor, VelkiraColor(0xFF4A154B));
  EXPECT_EQ(t.barBackgroundColor, VelkiraColor(0xFF350D36));
  const VelkiraMaterialTheme& m = t.themeData;
  // The primary colour is only a seed: the scheme holds the tone derived from it, so the check
  // derives it the same way. darkPrimaryColor has no part in this light theme.
  EXPECT_EQ(m.colorScheme.primary,
            VelkiraColorScheme::fromSeed(0xFF4A154B, VelkiraBrightness::light).primary);
  EXPECT_EQ(m.brightness, VelkiraBrightness::light);
  EXPECT_EQ(m.appBar.backgroundColor, VelkiraColor(0xFF350D36));
  // No foreground was given; the dark bar #350D36 leads to white content, and the white surface
  // below to black 87 % text.
  EXPECT_EQ(m.appBar.foregroundColor, kWhite);
  EXPECT_EQ(m.colorScheme.surface, kWhite);
  EXPECT_EQ(m.colorScheme.onSurface, kBlack87);
  EXPECT_EQ(m.scaffoldBackgroundColor, kWhite);
  EXPECT_EQ(m.snackBar.backgroundColor, VelkiraColor(0xFF350D36));
  EXPECT_EQ(m.badge.backgroundColor, VelkiraColor(0xFFECB22E));
  EXPECT_EQ(m.badge.textColor, VelkiraColor(0xFF991B1B));
  EXPECT_EQ(m.bottomSheet.shape, VelkiraCornerShape::top(20));
}

TEST(VelkiraThemeDataTest, ToJsonWritesColoursAsIntegersInTheFixedOrder) {
  VelkiraJson json = {{"id", "x"},
                      {"primaryColor", "#24A1DE"},
                      {"badgeColor", "#ECB22E"},
                      {"workspaceColor", "#101010"}};
  // The short keys land in longer names: badgeColor also fills notificationBadgeColor, and
  // workspaceColor comes out as workspaceBackgroundColor.
  VelkiraJson out = toThemeData(VelkiraThemeDefinition::fromJson(json)).toJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : out.items()) keys.push_back(k);
  // Comparing the list in order works only because the JSON type keeps insertion order.
  // description and secondaryColor are written even when empty, as null, while other unset colours
  // such as barBackgroundColor get no key.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "description", "primaryColor",
                                            "secondaryColor", "fontFamily", "borderRadiusValue",
                                            "isCustom", "notificationBadgeColor", "badgeColor",
                                            "workspaceBackgroundColor"}));
  // The colour gains full alpha and is written as an unsigned number: #24A1DE becomes 0xFF24A1DE,
  // which is 4280590814.
  EXPECT_EQ(out["primaryColor"], 0xFF24A1DEu);
  EXPECT_TRUE(out["description"].is_null());
  EXPECT_TRUE(out["secondaryColor"].is_null());
  EXPECT_EQ(out["badgeColor"], 0xFFECB22Eu);
  EXPECT_EQ(out["notificationBadgeColor"], 0xFFECB22Eu);
  EXPECT_EQ(out["workspaceBackgroundColor"], 0xFF101010u);
  EXPECT_EQ(out["borderRadiusValue"], 12.0);
  EXPECT_EQ(out["isCustom"], false);
}

TEST(VelkiraThemeManagerTest, RegisteringReplacesTheWholeList) {
  auto a = toThemeData(VelkiraThemeDefinition::fromJson({{"id", "a"}}));
  auto b = toThemeData(VelkiraThemeDefinition::fromJson({{"id", "b"}}));
  VelkiraThemeManager::registerConfiguredThemes({a, b});
  EXPECT_EQ(idsOf(VelkiraThemeManager::themes()), (std::vector<std::string>{"a", "b"}));
  // A list that appended would now hold a, b, b. The empty list further down clears it without
  // falling back to built-in themes.
  VelkiraThemeManager::registerConfiguredThemes({b});
  EXPECT_EQ(idsOf(VelkiraThemeManager::themes()), (std::vector<std::string>{"b"}));
  VelkiraThemeManager::registerConfiguredThemes({});
  EXPECT_TRUE(VelkiraThemeManager::themes().empty());
}

TEST(VelkiraThemeManagerTest, BuiltInConfigurationRegistersTenThemesInOrder) {
  VelkiraThemeManager::registerConfiguredThemes(built(VelkiraConfig::defaults()));
  EXPECT_EQ(idsOf(VelkiraThemeManager::themes()), kBuiltInIds);
  // Counted from zero, 5 is orko_automation. The reference is read before the empty list is
  // registered, since that replaces the list it points into.
  const VelkiraThemeData& orko = VelkiraThemeManager::themes()[5];
  EXPECT_EQ(orko.barForegroundColor, VelkiraColor(0xFF0F172A));
  EXPECT_EQ(orko.themeData.appBar.foregroundColor, VelkiraColor(0xFF0F172A));
  EXPECT_EQ(orko.themeData.colorScheme.onSurface, VelkiraColor(0xFF1E293B));
  EXPECT_EQ(orko.notificationSuccessBackground, VelkiraColor(0xFF065F46));
  VelkiraThemeManager::registerConfiguredThemes({});
}

// An asset that changes one definition: the merged list puts it first and
// keeps the other nine; it is built from the asset's colour over its built-in keys.
TEST(VelkiraThemeManagerTest, AssetOverridingOneThemeStillGivesTen) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velkira-theme-asset-" + std::to_string(::getpid()));
  fs::create_directories(dir / "assets" / "config");
  // themes is an array with one object, which gives just an id and a primary colour, so the name
  // and secondary colour checked below must come from the built-in definition.
  VelkiraJson asset = {
      {"ui", {{"theme", {{"themes", {{{"id", "midnight"}, {"primaryColor", "#000000"}}}}}}}}};
  // The unnamed stream is closed at the end of this statement, so the whole text is written out
  // before the load starts.
  std::ofstream(dir / "assets" / "config" / "tavrin_config.json") << asset.dump(2);

  VelkiraConfig config = testing_support::awaitTask(VelkiraConfig::loadFromAsset(dir.string()));
  fs::remove_all(dir);
  VelkiraThemeManager::registerConfiguredThemes(built(config));
  const auto& registered = VelkiraThemeManager::themes();
  std::vector<std::string> expected = {"midnight"};
  // end() - 1 leaves out midnight, the last built-in id, as it already stands first: 1 + 9 = 10.
  expected.insert(expected.end(), kBuiltInIds.begin(), kBuiltInIds.end() - 1);
  EXPECT_EQ(idsOf(registered), expected);
  ASSERT_EQ(registered.size(), 10u);
  EXPECT_EQ(registered[0].name, "Medianoche OLED");
  EXPECT_EQ(registered[0].primaryColor, VelkiraColor(0xFF000000));
  EXPECT_EQ(registered[0].secondaryColor, VelkiraColor(0xFF7C4DFF));
  EXPECT_EQ(registered[0].themeData.colorScheme.primary,
            VelkiraColorScheme::fromSeed(0xFF000000, VelkiraBrightness::light).primary);

  // The built-in theme in code ignores the configuration.
  EXPECT_EQ(VelkiraThemes::glacierSky().primaryColor, VelkiraColor(0xFF24A1DE));
  VelkiraThemeManager::registerConfiguredThemes({});
}

TEST(VelkiraThemesTest, GlacierSkyIsTheUnadornedLightTheme) {
  VelkiraThemeData t = VelkiraThemes::glacierSky();
  EXPECT_EQ(t.id, "glacier_sky");
  EXPECT_EQ(t.description, "Azul celeste cristalino y brisa polar");
  EXPECT_EQ(t.secondaryColor, VelkiraColor(0xFF54A9EB));
  EXPECT_EQ(t.fontFamily, "Inter");
  EXPECT_EQ(t.borderRadiusValue, 12);
  EXPECT_FALSE(t.isCustom);
  EXPECT_EQ(t.notificationBackground, std::nullopt);
  EXPECT_EQ(t.barBackgroundColor, std::nullopt);
  EXPECT_EQ(t.surfaceColor, std::nullopt);
  // Two colours and the brightness are enough to rebuild this theme; with the overrides above
  // empty, scheme, text and bar must match.
  VelkiraMaterialTheme expected =
      VelkiraTheme::build(VelkiraBrightness::light, 0xFF24A1DE, VelkiraColor(0xFF54A9EB));
  EXPECT_EQ(t.themeData.colorScheme, expected.colorScheme);
  EXPECT_EQ(t.themeData.textTheme, expected.textTheme);
  EXPECT_EQ(t.themeData.appBar.backgroundColor, expected.appBar.backgroundColor);
  // The workspace falls back to a faint slate over the surface.
  EXPECT_EQ(VelkiraColors::workspaceBackgroundOf(t.themeData),
            VelkiraColors::alphaBlend(VelkiraColor(0xFF0F172A).withAlpha(12),
                                      t.themeData.colorScheme.surface));
}

}  // namespace
