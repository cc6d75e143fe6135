#include "src/features/shell/widgets/tavrin_theme.h"

#include <gtest/gtest.h>

#include "velkira/src/ui/theme/velkira_theme_css.h"
#include "velkira/src/ui/theme/velkira_themes.h"

namespace tavrin {
namespace {

TEST(TavrinTheme, AdjustsTheGlacierSkyTheme) {
  const VelkiraMaterialTheme base = VelkiraThemes::glacierSky().themeData;
  const VelkiraMaterialTheme t = tavrinTheme(base);
  EXPECT_EQ(t.colorScheme.primary, VelkiraColor(0xFF3C80B4));
  EXPECT_EQ(t.colorScheme.onPrimary, VelkiraColor(0xFFFFFFFF));
  EXPECT_EQ(t.colorScheme.secondary, base.colorScheme.secondary) << "the rest as in the base";
  for (const auto& [name, style] : t.textTheme.styles()) {
    EXPECT_EQ(style->fontFamily, std::optional<std::string>("Montserrat")) << name;
  }
  EXPECT_EQ(t.appBar.titleTextStyle.fontFamily, std::optional<std::string>("Montserrat"));
  // The medium title reads as regular large body text.
  EXPECT_EQ(t.textTheme.titleMedium.fontSize, base.textTheme.bodyLarge.fontSize);
  EXPECT_EQ(t.textTheme.titleMedium.fontWeight, 400);
  EXPECT_EQ(t.textTheme.bodyLarge.fontWeight, base.textTheme.bodyLarge.fontWeight);
  EXPECT_EQ(t.dialog.backgroundColor, t.colorScheme.surface);

  EXPECT_EQ(t.filledButton.backgroundColor, VelkiraColor(0xFF3C80B4));
  EXPECT_EQ(t.outlinedButton.borderWidth, 0.8);
  EXPECT_EQ(t.outlinedButton.backgroundColor, base.outlinedButton.backgroundColor)
      << "merged over the base's style";
  ASSERT_TRUE(t.chip && t.switchTheme);
  EXPECT_EQ(t.chip->selectedLabelColor, VelkiraColor(0xFFFFFFFF));
  EXPECT_EQ(t.chip->unselectedLabelColor, VelkiraColor(0xDE000000));
  EXPECT_EQ(t.chip->unselectedBorderColor, VelkiraColor(0x6E65A6D4));
  EXPECT_EQ(t.switchTheme->thumbOff, VelkiraColor(0xAA65A6D4));
  EXPECT_EQ(t.switchTheme->outlineOff, VelkiraColor(0x8C65A6D4));
  EXPECT_EQ(t.iconWeight, 300);
}

TEST(TavrinTheme, ItsStylesheetStylesChipsSwitchesAndMenus) {
  const std::string css = VelkiraThemeCss::render(tavrinAppTheme(), 1.15);
  for (const char* selector : {"button.velkira-chip:checked", "switch:checked slider",
                               "menu menuitem", "combobox", ".velkira-icon"}) {
    EXPECT_NE(css.find(selector), std::string::npos) << selector;
  }
  EXPECT_NE(css.find("@define-color velkira_primary #3c80b4"), std::string::npos);
}

}  // namespace
}  // namespace tavrin
