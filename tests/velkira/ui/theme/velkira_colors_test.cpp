#include "velkira/src/ui/theme/velkira_colors.h"

#include <gtest/gtest.h>

#include "velkira/src/ui/theme/velkira_game_colors.h"
#include "velkira/src/ui/theme/velkira_notification_colors.h"
#include "velkira/src/ui/theme/velkira_workspace_colors.h"

namespace {

struct ParseCase {
  const char* text;
  std::uint32_t expected;
};

TEST(VelkiraColorsTest, ParseHexColorReadsTheWrittenForms) {
  const VelkiraColor fallback(0xFF123456);
  const ParseCase cases[] = {
      {"#24A1DE", 0xFF24A1DE},
      {"24a1de", 0xFF24A1DE},
      {"0x8024A1DE", 0x8024A1DE},
      {"0X24A1DE", 0xFF24A1DE},
      {"#abc", 0xFFAABBCC},
      {"  #FFF \t", 0xFFFFFFFF},
      {"#FF28A745", 0xFF28A745},
      {"##24A1DE", 0xFF24A1DE},
      // Not three, six or eight digits, or not hexadecimal: the fallback.
      {"#abcd", 0xFF123456},
      {"", 0xFF123456},
      {"   ", 0xFF123456},
      {"#24A1D", 0xFF123456},
      {"#GG0000", 0xFF123456},
      {"+1234567", 0xFF123456},
      {"-FFFFFFF", 0xFF123456},
      {"#24A1DE00FF", 0xFF123456},
      {"rgb(1,2,3)", 0xFF123456},
      {"#24 A1DE", 0xFF123456},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VelkiraColors::parseHexColor(c.text, fallback), VelkiraColor(c.expected))
        << '"' << c.text << '"';
  }
}

TEST(VelkiraColorsTest, ParseHexColorFallsBackToTransparentByDefault) {
  EXPECT_EQ(VelkiraColors::parseHexColor("nonsense"), velkira_colors::kTransparent);
  EXPECT_EQ(VelkiraColors::parseHexColor(""), velkira_colors::kTransparent);
}

struct BlendCase {
  std::uint32_t foreground;
  std::uint32_t background;
  std::uint32_t expected;
};

// Each channel is the exact source-over value rounded to the nearest integer:
// 0x24 at alpha 24 over 0xF0 is 220.8 and becomes 221 (truncating would give 220).
TEST(VelkiraColorsTest, AlphaBlendRoundsEveryChannelToTheNearestValue) {
  const BlendCase cases[] = {
      {0x1824A1DE, 0xFFF0F4FA, 0xFFDDECF7}, {0x1924A1DE, 0xFF000000, 0xFF041016},
      {0x80FFFFFF, 0xFF000000, 0xFF808080},  // 127.5... is 128.0 exactly: 255 * 128 / 255
      {0x7FFFFFFF, 0xFF000000, 0xFF7F7F7F}, {0x01FFFFFF, 0xFF000000, 0xFF010101},  // 1.0
      {0x00FF0000, 0xFF00FF00, 0xFF00FF00},  // transparent: the background
      {0xFFFF0000, 0xFF00FF00, 0xFFFF0000},  // opaque: the foreground
      {0x0C0F172A, 0xFFF7F9FF, 0xFFECEEF5}, {0x32000000, 0xFF101418, 0xFF0D1013},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VelkiraColors::alphaBlend(c.foreground, c.background), VelkiraColor(c.expected))
        << VelkiraColor(c.foreground).toString() << " over "
        << VelkiraColor(c.background).toString();
  }
}

TEST(VelkiraColorsTest, AlphaBlendOverATranslucentBackgroundComposesBothAlphas) {
  // 50 % red over 50 % blue: alpha 0.75, red 2/3, blue 1/3 of full.
  EXPECT_EQ(VelkiraColors::alphaBlend(0x80FF0000, 0x800000FF), VelkiraColor(0xC0AA0055));
}

TEST(VelkiraColorsTest, LerpRoundsLikeTheBlend) {
  EXPECT_EQ(VelkiraColors::lerp(VelkiraColor(0xFF000000), 0xFFFFFFFF, 0.5),
            VelkiraColor(0xFF808080));
  EXPECT_EQ(VelkiraColors::lerp(VelkiraColor(0xFF000000), 0xFFFFFFFF, 0.0),
            VelkiraColor(0xFF000000));
  EXPECT_EQ(VelkiraColors::lerp(VelkiraColor(0xFF000000), 0xFFFFFFFF, 1.0),
            VelkiraColor(0xFFFFFFFF));
  // Green is 32.5 at a quarter: halves go up.
  EXPECT_EQ(VelkiraColors::lerp(VelkiraColor(0x00102030), 0xFF112233, 0.25),
            VelkiraColor(0x40102131));
  // Beyond the ends the channels are clamped.
  EXPECT_EQ(VelkiraColors::lerp(VelkiraColor(0xFF000000), 0xFFFFFFFF, 2.0),
            VelkiraColor(0xFFFFFFFF));
}

TEST(VelkiraColorsTest, LerpOfOptionalColoursFadesTheMissingEnd) {
  std::optional<VelkiraColor> none;
  EXPECT_EQ(VelkiraColors::lerp(none, none, 0.5), std::nullopt);
  EXPECT_EQ(VelkiraColors::lerp(none, VelkiraColor(0xFF112233), 0.25), VelkiraColor(0x40112233));
  EXPECT_EQ(VelkiraColors::lerp(VelkiraColor(0xFF112233), none, 0.25), VelkiraColor(0xBF112233));
}

TEST(VelkiraColorsTest, EstimatedDarkFollowsTheLuminanceThreshold) {
  EXPECT_TRUE(VelkiraColors::isEstimatedDark(0xFF000000));
  EXPECT_FALSE(VelkiraColors::isEstimatedDark(0xFFFFFFFF));
  EXPECT_TRUE(VelkiraColors::isEstimatedDark(0xFFDC2626));   // the default badge red
  EXPECT_FALSE(VelkiraColors::isEstimatedDark(0xFFE0F2FE));  // the light toast blue
  // (L + 0.05)^2 is 0.1499 for grey 157 and 0.1536 for grey 158.
  EXPECT_TRUE(VelkiraColors::isEstimatedDark(0xFF9D9D9D));
  EXPECT_FALSE(VelkiraColors::isEstimatedDark(0xFF9E9E9E));
  // Alpha plays no part.
  EXPECT_TRUE(VelkiraColors::isEstimatedDark(0x00000000));
}

TEST(VelkiraColorsTest, BarBackgroundBlendsThePrimaryOverTheContainerOfTheBrightness) {
  VelkiraColorScheme scheme;
  scheme.surfaceContainerLow = 0xFFF0F4FA;
  scheme.surfaceContainer = 0xFF000000;
  EXPECT_EQ(VelkiraColors::computeBarBackground(VelkiraBrightness::light, scheme, 0xFF24A1DE),
            VelkiraColor(0xFFDDECF7));
  EXPECT_EQ(VelkiraColors::computeBarBackground(VelkiraBrightness::dark, scheme, 0xFF24A1DE),
            VelkiraColor(0xFF041016));
}

TEST(VelkiraNotificationColorsTest, FromBaseWithoutBackgroundsGivesTheDefaultSets) {
  EXPECT_EQ(VelkiraNotificationColors::fromBase(std::nullopt, VelkiraBrightness::light),
            VelkiraNotificationColors::lightDefaults());
  VelkiraNotificationColors dark =
      VelkiraNotificationColors::fromBase(std::nullopt, VelkiraBrightness::dark);
  EXPECT_EQ(dark, VelkiraNotificationColors::darkDefaults());
  for (VelkiraColor fg :
       {dark.notificationForeground, dark.successForeground, dark.warningForeground,
        dark.errorForeground, dark.badgeForeground, dark.badgeInfoForeground,
        dark.badgeSuccessForeground, dark.badgeWarningForeground, dark.badgeErrorForeground}) {
    EXPECT_EQ(fg, velkira_colors::kWhite);
  }
  VelkiraNotificationColors light = VelkiraNotificationColors::lightDefaults();
  EXPECT_EQ(light.badgeBackground, VelkiraColor(0xFFDC2626));
  EXPECT_EQ(light.badgeForeground, velkira_colors::kWhite);
  EXPECT_EQ(light.warningForeground, VelkiraColor(0xFFB45309));
  EXPECT_EQ(dark.warningBackground, VelkiraColor(0xFFEF6C00));
}

TEST(VelkiraNotificationColorsTest, ForegroundsFollowTheGivenBackgrounds) {
  VelkiraNotificationColors::Backgrounds others;
  others.badgeBackground = 0xFFFDE68A;    // light: the fixed dark red
  others.successBackground = 0xFF065F46;  // dark: white
  others.badgeErrorBackground = 0xFFFFFFFF;
  auto c = VelkiraNotificationColors::fromBase(VelkiraColor(0xFF0F172A), VelkiraBrightness::light,
                                               others);
  EXPECT_EQ(c.notificationBackground, VelkiraColor(0xFF0F172A));
  EXPECT_EQ(c.notificationForeground, velkira_colors::kWhite);
  EXPECT_EQ(c.badgeBackground, VelkiraColor(0xFFFDE68A));
  EXPECT_EQ(c.badgeForeground, VelkiraColor(0xFF991B1B));
  EXPECT_EQ(c.successForeground, velkira_colors::kWhite);
  EXPECT_EQ(c.badgeErrorForeground, VelkiraColor(0xFFB91C1C));
  // Untouched pairs keep the default set.
  EXPECT_EQ(c.warningBackground, VelkiraColor(0xFFFEF3C7));
  EXPECT_EQ(c.warningForeground, VelkiraColor(0xFFB45309));
  // In dark brightness every foreground is white, on any background.
  auto d = VelkiraNotificationColors::fromBase(VelkiraColor(0xFFFFFFFF), VelkiraBrightness::dark,
                                               others);
  EXPECT_EQ(d.notificationForeground, velkira_colors::kWhite);
  EXPECT_EQ(d.badgeForeground, velkira_colors::kWhite);
}

TEST(VelkiraThemeExtensionsTest, LerpMixesEveryColourOrKeepsItselfWithoutAPartner) {
  auto light = VelkiraNotificationColors::lightDefaults();
  auto dark = VelkiraNotificationColors::darkDefaults();
  EXPECT_EQ(light.lerp(nullptr, 0.5), light);
  EXPECT_EQ(light.lerp(&dark, 0.0), light);
  EXPECT_EQ(light.lerp(&dark, 1.0), dark);
  auto mid = light.lerp(&dark, 0.5);
  EXPECT_EQ(mid.badgeForeground, velkira_colors::kWhite);
  EXPECT_EQ(mid.notificationBackground,
            VelkiraColors::lerp(light.notificationBackground, dark.notificationBackground, 0.5));

  auto game = VelkiraGameColors::lightSet();
  auto darkGame = VelkiraGameColors::darkSet();
  EXPECT_EQ(game.lerp(nullptr, 0.3), game);
  EXPECT_EQ(game.lerp(&darkGame, 1.0), darkGame);

  VelkiraWorkspaceColors a{VelkiraColor(0xFF000000), std::nullopt};
  VelkiraWorkspaceColors b{VelkiraColor(0xFFFFFFFF), VelkiraColor(0xFF202020)};
  auto w = a.lerp(&b, 0.5);
  EXPECT_EQ(w.paneHeaderColor, VelkiraColor(0xFF808080));
  EXPECT_EQ(w.workspaceBackgroundColor, VelkiraColor(0x80202020));
  EXPECT_EQ(a.lerp(nullptr, 0.5), a);
}

}  // namespace
