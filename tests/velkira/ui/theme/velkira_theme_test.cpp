/*
 * Builds themes from a brightness, a primary colour, an optional secondary and a set of options,
 * and checks which value each tested part ends up with. Many expected colours are read from the
 * scheme of the built theme or from one seeded anew, so those checks follow the derivation and not
 * fixed numbers. Other tests add a few overrides to show what they change. The later tests cover
 * the colour readers and their fallbacks, the text styles, and the haptic counts, which are shared
 * state.
 */
#include "velkira/src/ui/theme/velkira_theme.h"

#include <gtest/gtest.h>

#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/theme/velkira_typography.h"

namespace {

using namespace velkira_colors;

constexpr VelkiraColor kGlacierPrimary = 0xFF24A1DE;
constexpr VelkiraColor kGlacierSecondary = 0xFF54A9EB;

// Fixes the brightness and both colours, so that the tests using it differ only in their options;
// with none it gives the theme without overrides.
VelkiraMaterialTheme glacier(const VelkiraThemeOptions& options = {}) {
  return VelkiraTheme::build(VelkiraBrightness::light, kGlacierPrimary, kGlacierSecondary, options);
}

TEST(VelkiraThemeTest, LightThemeWithoutOverridesDerivesEverythingFromTheScheme) {
  VelkiraMaterialTheme t = glacier();
  const VelkiraColorScheme& s = t.colorScheme;
  // Seeded from the primary alone, to tell derived colours from given ones: primary and onSurface
  // match the seed, while secondary is the given colour unchanged.
  VelkiraColorScheme seedScheme =
      VelkiraColorScheme::fromSeed(kGlacierPrimary, VelkiraBrightness::light);

  EXPECT_TRUE(t.useMaterial3);
  EXPECT_EQ(t.brightness, VelkiraBrightness::light);
  EXPECT_EQ(s.secondary, kGlacierSecondary);
  EXPECT_EQ(s.primary, seedScheme.primary);
  EXPECT_EQ(s.onSurface, seedScheme.onSurface);
  // An unset scaffold colour stays empty in the theme and is resolved to the surface only on
  // reading.
  EXPECT_EQ(t.scaffoldBackgroundColor, std::nullopt);
  EXPECT_EQ(t.effectiveScaffoldBackground(), s.surface);

  // The bar is a faint tint: 24 of 255, about 9 %, of the given primary over surfaceContainerLow.
  // The raw colour is used, not the scheme's derived primary.
  VelkiraColor bar =
      VelkiraColors::alphaBlend(kGlacierPrimary.withAlpha(24), s.surfaceContainerLow);
  // The onSurface checks that follow hold only for a bar judged light; a dark bar gets white
  // content, so the test stops here if the tint came out dark.
  ASSERT_FALSE(VelkiraColors::isEstimatedDark(bar));
  EXPECT_EQ(t.appBar.backgroundColor, bar);
  EXPECT_EQ(t.navigationBar.backgroundColor, bar);
  EXPECT_EQ(t.appBar.foregroundColor, s.onSurface);
  EXPECT_EQ(t.appBar.iconColor, s.onSurface);
  EXPECT_EQ(t.appBar.actionsIconColor, s.onSurfaceVariant);
  EXPECT_EQ(t.navigationBar.selectedIconColor, s.onSurface);
  EXPECT_EQ(t.navigationBar.unselectedIconColor, s.onSurfaceVariant);
  EXPECT_EQ(t.navigationBar.indicatorColor, s.secondaryContainer);
  EXPECT_EQ(t.navigationBar.selectedLabelStyle.fontWeight, 700);
  EXPECT_EQ(t.navigationBar.selectedLabelStyle.fontSize, 12);
  EXPECT_EQ(t.navigationBar.unselectedLabelStyle.fontWeight, 600);
  EXPECT_EQ(t.navigationBar.unselectedLabelStyle.color, s.onSurfaceVariant);

  EXPECT_EQ(t.appBar.titleTextStyle.fontSize, 16);
  EXPECT_EQ(t.appBar.titleTextStyle.fontWeight, 700);
  EXPECT_EQ(t.appBar.titleTextStyle.letterSpacing, -0.2);
  EXPECT_EQ(t.appBar.titleTextStyle.color, s.onSurface);
  EXPECT_EQ(t.appBar.elevation, 0);
  EXPECT_EQ(t.appBar.surfaceTintColor, kTransparent);

  // Text: black 87 % in light brightness on a light surface.
  EXPECT_EQ(t.iconColor, kBlack87);
  EXPECT_EQ(t.textTheme.bodyMedium.color, kBlack87);
  EXPECT_EQ(t.textTheme.displayLarge.color, kBlack87);

  // Toasts and badges use the light notification set.
  EXPECT_EQ(t.notificationColors, VelkiraNotificationColors::lightDefaults());
  EXPECT_EQ(t.snackBar.backgroundColor, VelkiraColor(0xFFE0F2FE));
  EXPECT_EQ(t.snackBar.contentTextStyle.color, VelkiraColor(0xFF0369A1));
  EXPECT_EQ(t.snackBar.contentTextStyle.fontWeight, 500);
  EXPECT_TRUE(t.snackBar.floating);
  EXPECT_EQ(t.badge.backgroundColor, VelkiraColor(0xFFDC2626));
  EXPECT_EQ(t.badge.textColor, kWhite);

  EXPECT_EQ(t.dialog.backgroundColor, s.surfaceContainerHigh);
  EXPECT_EQ(t.dialog.surfaceTintColor, s.surfaceTint);
  EXPECT_EQ(t.bottomSheet.backgroundColor, s.surfaceContainerLow);
  EXPECT_EQ(t.input.enabledBorderColor, s.outlineVariant);
  EXPECT_EQ(t.input.focusedBorderColor, s.primary);
  EXPECT_EQ(t.input.focusedBorderWidth, 2);
  EXPECT_EQ(t.filledButton.paddingHorizontal, 20);
  EXPECT_EQ(t.filledButton.paddingVertical, 12);

  // The extension is present but holds two empty values, which is not the same as a theme without
  // the extension.
  EXPECT_EQ(t.workspaceColors, (VelkiraWorkspaceColors{std::nullopt, std::nullopt}));
  EXPECT_EQ(t.gameColors, VelkiraGameColors::lightSet());
}

TEST(VelkiraThemeTest, BlackSurfaceInLightBrightnessTurnsTheTextWhite) {
  VelkiraThemeOptions o;
  // The brightness stays light, so only the black surface can turn the text white. Strong text and
  // icons get full white, soft text kWhite70.
  o.surfaceColor = 0xFF000000;
  VelkiraMaterialTheme t = glacier(o);
  EXPECT_EQ(t.colorScheme.surface, VelkiraColor(0xFF000000));
  EXPECT_EQ(t.colorScheme.onSurface, kWhite);
  EXPECT_EQ(t.textTheme.displayLarge.color, kWhite);  // strong
  EXPECT_EQ(t.textTheme.bodyMedium.color, kWhite70);  // soft
  EXPECT_EQ(t.iconColor, kWhite);
}

TEST(VelkiraThemeTest, ScaffoldForegroundSetsTextAndOnSurface) {
  VelkiraThemeOptions o;
  o.scaffoldBackgroundColor = 0xFFF1F5F9;
  o.scaffoldForegroundColor = 0xFF1E293B;
  VelkiraMaterialTheme t = glacier(o);
  EXPECT_EQ(t.scaffoldBackgroundColor, VelkiraColor(0xFFF1F5F9));
  EXPECT_EQ(t.colorScheme.onSurface, VelkiraColor(0xFF1E293B));
  EXPECT_EQ(t.textTheme.headlineSmall.color, VelkiraColor(0xFF1E293B));
  // Soft text keeps the given colour with alpha 0xC8, 200 of 255 or about 78 %, while headlines
  // take it in full.
  EXPECT_EQ(t.textTheme.labelSmall.color, VelkiraColor(0xC81E293B));
}

TEST(VelkiraThemeTest, DarkScaffoldInLightBrightnessMakesOnSurfaceWhite) {
  VelkiraThemeOptions o;
  // No foreground is given, so the darkness of the scaffold decides, even though the scheme's
  // surface was not overridden.
  o.scaffoldBackgroundColor = 0xFF101010;
  VelkiraMaterialTheme t = glacier(o);
  EXPECT_EQ(t.colorScheme.onSurface, kWhite);
  EXPECT_EQ(t.textTheme.bodyLarge.color, kWhite70);
}

// corner is expected on eight parts of the theme, sheet on the bottom sheet alone, whose radius
// follows another rule.
struct RadiusCase {
  double radius;
  VelkiraCornerShape corner;
  VelkiraCornerShape sheet;
};

TEST(VelkiraThemeTest, OneRadiusShapesCardsDialogsButtonsAndSheets) {
  // Radius 0 gives square shapes, written as empty ones. At 12 and 16 the sheet still gets 28 at
  // its top, while at 20 it takes the radius itself, so the change lies above 16 and no higher
  // than 20.
  const RadiusCase cases[] = {
      {0, {}, {}},
      {12, VelkiraCornerShape::all(12), VelkiraCornerShape::top(28)},
      {16, VelkiraCornerShape::all(16), VelkiraCornerShape::top(28)},
      {20, VelkiraCornerShape::all(20), VelkiraCornerShape::top(20)},
  };
  for (const auto& c : cases) {
    VelkiraThemeOptions o;
    o.borderRadiusValue = c.radius;
    VelkiraMaterialTheme t = glacier(o);
    for (const VelkiraCornerShape& shape :
         {t.card.shape, t.dialog.shape, t.snackBar.shape, t.input.shape,
          t.floatingActionButtonShape, t.elevatedButton.shape, t.filledButton.shape,
          t.outlinedButton.shape}) {
      EXPECT_EQ(shape, c.corner) << c.radius;
    }
    EXPECT_EQ(t.bottomSheet.shape, c.sheet) << c.radius;
  }
  EXPECT_TRUE(VelkiraCornerShape{}.isSquare());
}

TEST(VelkiraThemeTest, BarForegroundAloneSetsHeaderAndFooter) {
  VelkiraThemeOptions o;
  o.barForegroundColor = 0xFF0F172A;
  VelkiraMaterialTheme t = glacier(o);
  EXPECT_EQ(t.appBar.foregroundColor, VelkiraColor(0xFF0F172A));
  // Header actions use the same colour at alpha 0xDC (220); unselected footer items are fainter at
  // 0xB4 (180).
  EXPECT_EQ(t.appBar.actionsIconColor, VelkiraColor(0xDC0F172A));
  EXPECT_EQ(t.navigationBar.selectedIconColor, VelkiraColor(0xFF0F172A));
  EXPECT_EQ(t.navigationBar.unselectedIconColor, VelkiraColor(0xB40F172A));
  EXPECT_EQ(t.navigationBar.unselectedLabelStyle.color, VelkiraColor(0xB40F172A));

  // A header colour of its own wins over the bar colour for the header only.
  o.headerForegroundColor = 0xFF00FF00;
  t = glacier(o);
  EXPECT_EQ(t.appBar.foregroundColor, VelkiraColor(0xFF00FF00));
  EXPECT_EQ(t.appBar.actionsIconColor, VelkiraColor(0xDC00FF00));
  EXPECT_EQ(t.navigationBar.selectedIconColor, VelkiraColor(0xFF0F172A));
}

TEST(VelkiraThemeTest, DarkBarGetsWhiteContent) {
  VelkiraThemeOptions o;
  // With no foreground given, the dark background leads to white. Header actions keep alpha 220,
  // as with a given bar foreground, but unselected footer icons take kWhite70 instead of alpha
  // 180.
  o.barBackgroundColor = 0xFF350D36;
  VelkiraMaterialTheme t = glacier(o);
  EXPECT_EQ(t.appBar.backgroundColor, VelkiraColor(0xFF350D36));
  EXPECT_EQ(t.appBar.foregroundColor, kWhite);
  EXPECT_EQ(t.appBar.actionsIconColor, kWhite.withAlpha(220));
  EXPECT_EQ(t.navigationBar.selectedIconColor, kWhite);
  EXPECT_EQ(t.navigationBar.unselectedIconColor, kWhite70);
}

TEST(VelkiraThemeTest, DarkBrightnessUsesTheDarkSets) {
  // With no secondary given, the whole scheme must equal the seeded one. The bar differs from the
  // light one in both parts: alpha 25 over surfaceContainer, not 24 over surfaceContainerLow.
  VelkiraMaterialTheme t =
      VelkiraTheme::build(VelkiraBrightness::dark, kGlacierPrimary, std::nullopt);
  const VelkiraColorScheme& s = t.colorScheme;
  EXPECT_EQ(s, VelkiraColorScheme::fromSeed(kGlacierPrimary, VelkiraBrightness::dark));
  EXPECT_EQ(t.appBar.backgroundColor,
            VelkiraColors::alphaBlend(kGlacierPrimary.withAlpha(25), s.surfaceContainer));
  EXPECT_EQ(t.notificationColors, VelkiraNotificationColors::darkDefaults());
  EXPECT_EQ(t.gameColors, VelkiraGameColors::darkSet());
  EXPECT_EQ(t.textTheme.displaySmall.color, kWhite);
  EXPECT_EQ(t.textTheme.bodySmall.color, kWhite70);
}

TEST(VelkiraThemeTest, NotificationAndWorkspaceOverridesReachTheExtensions) {
  VelkiraThemeOptions o;
  o.notificationBackground = 0xFF350D36;
  o.notificationBadgeColor = 0xFFECB22E;
  o.notificationErrorBackground = 0xFF881337;
  o.badgeInfoColor = 0xFF0284C7;
  o.paneHeaderColor = 0xFF111111;
  o.workspaceBackgroundColor = 0xFF222222;
  VelkiraMaterialTheme t = glacier(o);
  ASSERT_TRUE(t.notificationColors);
  EXPECT_EQ(t.notificationColors->notificationBackground, VelkiraColor(0xFF350D36));
  EXPECT_EQ(t.notificationColors->notificationForeground, kWhite);
  EXPECT_EQ(t.notificationColors->badgeBackground, VelkiraColor(0xFFECB22E));
  // A badge colour of its own also changes the text: 0xFF991B1B here, white on the default light
  // badge.
  EXPECT_EQ(t.notificationColors->badgeForeground, VelkiraColor(0xFF991B1B));
  EXPECT_EQ(t.notificationColors->errorBackground, VelkiraColor(0xFF881337));
  EXPECT_EQ(t.notificationColors->badgeInfoBackground, VelkiraColor(0xFF0284C7));
  EXPECT_EQ(t.badge.backgroundColor, VelkiraColor(0xFFECB22E));
  EXPECT_EQ(t.snackBar.backgroundColor, VelkiraColor(0xFF350D36));
  EXPECT_EQ(VelkiraColors::paneHeaderBackgroundOf(t), VelkiraColor(0xFF111111));
  EXPECT_EQ(VelkiraColors::workspaceBackgroundOf(t), VelkiraColor(0xFF222222));
}

TEST(VelkiraColorsOfThemeTest, ReadersFallBackWhenTheThemeHasNoValue) {
  VelkiraMaterialTheme t = glacier();
  const VelkiraColor surface = t.colorScheme.surface;
  EXPECT_EQ(VelkiraColors::paneHeaderBackgroundOf(t), std::nullopt);
  // The scaffold is the surface, so the workspace is a faint slate over it.
  EXPECT_EQ(VelkiraColors::workspaceBackgroundOf(t),
            VelkiraColors::alphaBlend(VelkiraColor(0xFF0F172A).withAlpha(12), surface));
  EXPECT_EQ(VelkiraColors::barBackgroundOf(t), *t.appBar.backgroundColor);

  // A copy, so that t keeps its values for the expectations. Clearing the three optional values
  // leaves the readers to work from the scheme and the brightness.
  VelkiraMaterialTheme bare = t;
  bare.appBar.backgroundColor.reset();
  bare.workspaceColors.reset();
  bare.notificationColors.reset();
  // The missing bar colour is computed again, now from the scheme's derived primary and not from
  // the raw kGlacierPrimary, so it need not equal the bar that build made.
  EXPECT_EQ(VelkiraColors::barBackgroundOf(bare),
            VelkiraColors::computeBarBackground(VelkiraBrightness::light, t.colorScheme,
                                                t.colorScheme.primary));
  EXPECT_EQ(VelkiraColors::paneHeaderBackgroundOf(bare), std::nullopt);
  EXPECT_EQ(VelkiraColors::notificationOf(bare), VelkiraNotificationColors::lightDefaults());

  VelkiraMaterialTheme scaffolded = bare;
  scaffolded.scaffoldBackgroundColor = 0xFFF1F5F9;
  EXPECT_EQ(VelkiraColors::workspaceBackgroundOf(scaffolded), VelkiraColor(0xFFF1F5F9));

  VelkiraMaterialTheme dark =
      VelkiraTheme::build(VelkiraBrightness::dark, kGlacierPrimary, std::nullopt);
  // The dark fallback blends black at alpha 50, about 20 %, over the surface, against slate at
  // alpha 12, about 5 %, in light.
  EXPECT_EQ(VelkiraColors::workspaceBackgroundOf(dark),
            VelkiraColors::alphaBlend(kBlack.withAlpha(50), dark.colorScheme.surface));
}

struct StyleRow {
  const char* name;
  double size;
  int weight;
  std::optional<double> spacing;
  bool display;
};

TEST(VelkiraTypographyTest, FifteenStylesWithTheirSizesWeightsSpacingAndColours) {
  // Rows are matched to styles() by position, so a new style must be added at the same place here.
  // The three display and three headline styles use the display colour, the other nine the body
  // colour. Empty spacing means the style sets none.
  const StyleRow rows[] = {
      {"displayLarge", 57, 800, -0.25, true}, {"displayMedium", 45, 700, {}, true},
      {"displaySmall", 36, 700, {}, true},    {"headlineLarge", 32, 700, {}, true},
      {"headlineMedium", 28, 600, {}, true},  {"headlineSmall", 24, 600, {}, true},
      {"titleLarge", 22, 600, {}, false},     {"titleMedium", 16, 500, 0.15, false},
      {"titleSmall", 14, 500, 0.1, false},    {"bodyLarge", 16, 400, 0.5, false},
      {"bodyMedium", 14, 400, 0.25, false},   {"bodySmall", 12, 400, 0.4, false},
      {"labelLarge", 14, 600, 0.1, false},    {"labelMedium", 12, 600, 0.5, false},
      {"labelSmall", 11, 600, 0.5, false},
  };
  const VelkiraColor body = 0xFF111111, display = 0xFF222222;
  VelkiraTextTheme theme = VelkiraTypography::createTextTheme(body, display);
  auto styles = theme.styles();
  // The loop indexes rows by the position in styles, so unequal sizes must stop the test before it
  // reads past the end.
  ASSERT_EQ(styles.size(), std::size(rows));
  for (size_t i = 0; i < styles.size(); ++i) {
    const auto& [name, style] = styles[i];
    EXPECT_STREQ(name, rows[i].name);
    EXPECT_TRUE(style->inherit) << name;
    EXPECT_EQ(style->fontSize, rows[i].size) << name;
    EXPECT_EQ(style->fontWeight, rows[i].weight) << name;
    EXPECT_EQ(style->letterSpacing, rows[i].spacing) << name;
    EXPECT_EQ(style->color, rows[i].display ? display : body) << name;
    EXPECT_EQ(style->fontFamily, std::nullopt) << name;
  }
  VelkiraTextTheme montserrat = theme.withFontFamily("Montserrat");
  for (const auto& [name, style] : montserrat.styles()) EXPECT_EQ(style->fontFamily, "Montserrat");
}

TEST(VelkiraHapticTest, TriggerCountsEachKindAndReturnsAtOnce) {
  // Counts are kept between tests, so an earlier trigger elsewhere would otherwise add to them.
  VelkiraHapticX::resetCounts();
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  VelkiraHapticX::trigger(VelkiraHaptic::heavy);
  VelkiraHapticX::trigger(static_cast<VelkiraHaptic>(9));  // out of range: counted as none
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 2);
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::heavy), 1);
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::light), 0);
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::none), 1);
  VelkiraHapticX::resetCounts();
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 0);
}

}  // namespace
