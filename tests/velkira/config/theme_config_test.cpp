// The theme section and theme definitions.
#include <gtest/gtest.h>

#include "velkira/src/config/velkira_theme_config.h"

namespace {

VelkiraThemeConfig parseTheme(const char* text, const VelkiraThemeConfig& fallback = {}) {
  return VelkiraThemeConfig::fromJson(VelkiraJson::parse(text), fallback);
}

TEST(ThemeConfigTest, EmptyDefinitionTakesTheDefaults) {
  auto d = VelkiraThemeDefinition::fromJson(VelkiraJson::object());
  EXPECT_EQ(d.id, "custom");
  EXPECT_EQ(d.name, "custom");
  EXPECT_EQ(d.iconPack, "materialRounded");
  EXPECT_FALSE(d.isCustom);
  EXPECT_FALSE(d.secondaryColor);
  EXPECT_FALSE(d.surfaceColor);
  EXPECT_EQ(
      d.toJson().dump(),
      R"({"id":"custom","name":"custom","primaryColor":"#28A745","fontFamily":"Inter","borderRadiusValue":12.0})");
  // The name defaults to the id.
  EXPECT_EQ(VelkiraThemeDefinition::fromJson({{"id", "x"}}).name, "x");
}

TEST(ThemeConfigTest, ColourValuesAndAlternativeKeys) {
  auto d = VelkiraThemeDefinition::fromJson(VelkiraJson::parse(R"({
      "primary": 4280854341, "secondary": 255, "surface": 1.5,
      "notificationBadgeColor": "#111111", "badgeColor": "#222222",
      "primaryColor": null, "barBackground": "#333", "headerBackgroundColor": "#444",
      "workspaceColor": "#555", "isCustom": true, "iconPack": "outlined"})"));
  EXPECT_EQ(d.primaryColor, "#FF28A745");
  EXPECT_EQ(d.secondaryColor, "#000000FF");
  EXPECT_EQ(d.surfaceColor, "1.5");
  EXPECT_EQ(d.notificationBadgeColor, "#222222");
  EXPECT_EQ(d.barBackgroundColor, "#333");
  EXPECT_EQ(d.workspaceBackgroundColor, "#555");
  auto written = d.toJson();
  EXPECT_EQ(written["notificationBadgeColor"], "#222222");
  EXPECT_EQ(written["badgeColor"], "#222222");
  EXPECT_EQ(written["isCustom"], true);
  EXPECT_EQ(written["iconPack"], "outlined");
  // The writer's form reads back to the same definition.
  EXPECT_EQ(VelkiraThemeDefinition::fromJson(written).toJson(), written);
}

TEST(ThemeConfigTest, SectionReader) {
  VelkiraThemeConfig fallback;
  fallback.themes.push_back(VelkiraThemeDefinition::fromJson({{"id", "base"}}));

  auto listed = parseTheme(R"({"themes": [{"id": "a"}, 3, "x"]})", fallback);
  ASSERT_EQ(listed.themes.size(), 1u);
  EXPECT_EQ(listed.themes[0].id, "a");

  auto notList = parseTheme(R"({"themes": {}, "availableFonts": "Inter",
      "availableFontFamilies": ["Mono"], "availableRadiusPresets": [1, 2.5]})",
                            fallback);
  ASSERT_EQ(notList.themes.size(), 1u);
  EXPECT_EQ(notList.themes[0].id, "base");
  EXPECT_EQ(notList.availableFonts, std::vector<std::string>{"Mono"});
  EXPECT_EQ(notList.radiusPresets, (std::vector<double>{1, 2.5}));

  auto alias = parseTheme(
      R"({"defaultTheme": "midnight", "allowThemeCreation": false, "allowCustomThemes": true})");
  EXPECT_EQ(alias.defaultThemeId, "midnight");
  EXPECT_FALSE(alias.allowCustomThemes);  // the first key decides
  EXPECT_EQ(alias.defaultBrightness, "system");
  EXPECT_EQ(alias.availableFonts.size(), 6u);

  auto written = VelkiraThemeConfig().toJson();
  EXPECT_FALSE(written.contains("themes"));
  EXPECT_EQ(
      written.dump(),
      R"({"defaultBrightness":"system","defaultThemeId":"emerald","availableFonts":["Inter","Roboto","Poppins","Outfit","Montserrat","System"],"radiusPresets":[0.0,4.0,12.0,18.0,28.0],"allowCustomThemes":true,"enableRemoteSync":false})");
}

TEST(ThemeConfigTest, WrongTypesAreTypeErrors) {
  struct Case {
    const char* json;
    const char* path;
  };
  const Case cases[] = {
      {R"({"themes": [{"borderRadiusValue": "12"}]})", "themes.0.borderRadiusValue"},
      {R"({"themes": [1, {"id": 7}]})", "themes.1.id"},
      {R"({"radiusPresets": [0, "4"]})", "radiusPresets.1"},
      {R"({"enableRemoteSync": "no"})", "enableRemoteSync"},
      {R"({"defaultBrightness": 1})", "defaultBrightness"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      parseTheme(c.json);
      ADD_FAILURE() << "no error";
    } catch (const VelkiraConfigError& e) {
      EXPECT_EQ(e.path(), c.path);
    }
  }
}

}  // namespace
