#include "src/features/shell/widgets/tavrin_theme.h"

#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_fonts.h"
#include "velkira/src/ui/theme/velkira_themes.h"

namespace tavrin {
namespace {

VelkiraTextStyle regular(VelkiraTextStyle style, VelkiraColor color) {
  style.fontWeight = 400;
  style.color = color;
  return style;
}

void over(VelkiraMaterialTheme::Button& b, std::optional<VelkiraColor> background,
          std::optional<VelkiraColor> foreground, std::optional<VelkiraColor> border = {},
          std::optional<double> borderWidth = {}) {
  if (background) b.backgroundColor = background;
  if (foreground) b.foregroundColor = foreground;
  if (border) b.borderColor = border;
  if (borderWidth) b.borderWidth = borderWidth;
}

}  // namespace

VelkiraMaterialTheme tavrinTheme(VelkiraMaterialTheme t) {
  const std::string family = VelkiraFonts::kUiFamily;
  t.textTheme = t.textTheme.withFontFamily(family);
  t.appBar.titleTextStyle.fontFamily = family;
  for (VelkiraTextStyle* s :
       {&t.navigationBar.selectedLabelStyle, &t.navigationBar.unselectedLabelStyle,
        &t.snackBar.contentTextStyle}) {
    s->fontFamily = family;
  }

  t.colorScheme.primary = kTavrinPrimaryBlue;
  t.colorScheme.onPrimary = velkira_colors::kWhite;
  const VelkiraColor onSurface = t.colorScheme.onSurface;
  const VelkiraTextStyle bodyLarge400 = regular(t.textTheme.bodyLarge, onSurface);
  const VelkiraTextStyle bodyMedium400 = regular(t.textTheme.bodyMedium, onSurface);

  t.dialog.backgroundColor = t.colorScheme.surface;
  t.dialog.surfaceTintColor = velkira_colors::kTransparent;
  t.textTheme.titleMedium = bodyLarge400;
  t.menuTextStyle = bodyMedium400;
  t.dropdownTextStyle = bodyLarge400;

  over(t.filledButton, kTavrinPrimaryBlue, velkira_colors::kWhite);
  over(t.elevatedButton, kTavrinPrimaryBlue, velkira_colors::kWhite);
  over(t.outlinedButton, std::nullopt, kTavrinPrimaryBlue, kTavrinPrimaryBlue, 0.8);
  over(t.textButton, std::nullopt, kTavrinPrimaryBlue);

  t.iconWeight = 300;

  VelkiraMaterialTheme::Chip chip;
  chip.labelStyle = t.textTheme.labelMedium;
  chip.selectedLabelColor = velkira_colors::kWhite;
  chip.unselectedLabelColor = VelkiraColor(0xFF000000).withAlpha(222);  // 87 %
  chip.selectedBorderColor = kTavrinPrimaryBlue;
  chip.unselectedBorderColor = kTavrinAccentBlue.withAlpha(110);
  chip.borderWidth = 0.8;
  t.chip = chip;

  t.switchTheme = VelkiraMaterialTheme::Switch{
      .thumbOn = velkira_colors::kWhite,
      .thumbOff = kTavrinAccentBlue.withAlpha(170),
      .trackOn = kTavrinPrimaryBlue,
      .trackOff = velkira_colors::kWhite,
      .outlineOn = kTavrinPrimaryBlue,
      .outlineOff = kTavrinAccentBlue.withAlpha(140),
  };
  return t;
}

VelkiraMaterialTheme tavrinAppTheme() {
  return tavrinTheme(VelkiraThemes::glacierSky().themeData);
}

}  // namespace tavrin
