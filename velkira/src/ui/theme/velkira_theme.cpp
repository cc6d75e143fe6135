/*
 * Turns a seed colour, a brightness and a set of overrides into one filled VelkiraMaterialTheme.
 * The work runs from the general to the particular: the scheme, scaffold text, shapes, bars and
 * notification colours, and last the component themes that are filled from them. Later steps read
 * what earlier ones changed in the scheme, above all onSurface, so the order matters.
 */
#include "velkira/src/ui/theme/velkira_theme.h"

#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_typography.h"

namespace {

using namespace velkira_colors;

// Takes the style by value, so the text theme it was read from keeps its own weight.
VelkiraTextStyle withWeight(VelkiraTextStyle s, int weight) {
  s.fontWeight = weight;
  return s;
}

VelkiraTextStyle withColor(VelkiraTextStyle s, VelkiraColor color) {
  s.color = color;
  return s;
}

}  // namespace

VelkiraMaterialTheme VelkiraTheme::build(VelkiraBrightness brightness, VelkiraColor primary,
                                         std::optional<VelkiraColor> secondary, const Options& o) {
  // 1-2. The scheme, with the given surface.
  VelkiraColorScheme scheme = VelkiraColorScheme::fromSeed(primary, brightness, secondary);
  bool dark = brightness == VelkiraBrightness::dark;
  if (o.surfaceColor) {
    scheme.surface = *o.surfaceColor;
    // A dark surface gets white text even in light brightness, and dark brightness gives white
    // even on a pale surface.
    scheme.onSurface = VelkiraColors::isEstimatedDark(*o.surfaceColor) || dark ? kWhite : kBlack87;
  }

  // 3-5. Scaffold and text colours.
  VelkiraColor scaffoldBase = o.scaffoldBackgroundColor.value_or(scheme.surface);
  // Judged on the scaffold override if there is one, else on the scheme's surface, which may
  // itself be an override.
  bool scaffoldDark = VelkiraColors::isEstimatedDark(scaffoldBase);
  VelkiraColor strongText = o.scaffoldForegroundColor ? *o.scaffoldForegroundColor
                            : (scaffoldDark || dark)  ? kWhite
                                                      : kBlack87;
  // An override gives the soft text as the same colour at alpha 200 of 255, about 78 %. Without
  // one, a light scaffold in light brightness uses kBlack87 for both soft and strong text.
  VelkiraColor softText = o.scaffoldForegroundColor ? o.scaffoldForegroundColor->withAlpha(200)
                          : (scaffoldDark || dark)  ? kWhite70
                                                    : kBlack87;
  // This and the next line must stay ahead of the bars, whose text can fall back to onSurface. A
  // light theme with a dark scaffold turns to white here, even if a light surfaceColor gave
  // kBlack87 above.
  if (scaffoldDark && !dark && !o.scaffoldForegroundColor) scheme.onSurface = kWhite;
  if (o.scaffoldForegroundColor) scheme.onSurface = *o.scaffoldForegroundColor;

  // 6. Text theme.
  VelkiraTextTheme text = VelkiraTypography::createTextTheme(softText, strongText);

  // 7. Shapes.
  double r = o.borderRadiusValue;
  VelkiraCornerShape corner = VelkiraCornerShape::all(r);
  // Radius 0 keeps the default shape. Other values up to 16 give the sheet 28 and larger ones are
  // used as they are: 12 gives 28, 20 gives 20.
  VelkiraCornerShape sheet =
      r == 0 ? VelkiraCornerShape{} : VelkiraCornerShape::top(r > 16 ? r : 28);

  // 8-10. Bars.
  VelkiraColor bar = o.barBackgroundColor.value_or(
      VelkiraColors::computeBarBackground(brightness, scheme, primary));
  bool barDark = VelkiraColors::isEstimatedDark(bar);
  bool headerOverride = o.headerForegroundColor || o.barForegroundColor;
  // The header's own override beats the one shared by both bars, and only without either does the
  // bar's darkness decide.
  VelkiraColor headerFg = o.headerForegroundColor ? *o.headerForegroundColor
                          : o.barForegroundColor  ? *o.barForegroundColor
                          : barDark               ? kWhite
                                                  : scheme.onSurface;
  VelkiraColor headerAction = headerOverride ? headerFg.withAlpha(220)
                              : barDark      ? kWhite.withAlpha(220)
                                             : scheme.onSurfaceVariant;
  bool footerOverride = o.footerForegroundColor || o.barForegroundColor;
  VelkiraColor footerFg = o.footerForegroundColor ? *o.footerForegroundColor
                          : o.barForegroundColor  ? *o.barForegroundColor
                          : barDark               ? kWhite
                                                  : scheme.onSurface;
  // Muted by alpha 180 where the header actions use 220, so unselected items stand further back
  // from the selected one.
  VelkiraColor footerMuted = footerOverride ? footerFg.withAlpha(180)
                             : barDark      ? kWhite70
                                            : scheme.onSurfaceVariant;

  // 11. Notification colours.
  VelkiraNotificationColors notifications = VelkiraNotificationColors::fromBase(
      o.notificationBackground, brightness,
      {o.notificationSuccessBackground, o.notificationWarningBackground,
       o.notificationErrorBackground, o.notificationBadgeColor, o.badgeInfoColor,
       o.badgeSuccessColor, o.badgeWarningColor, o.badgeErrorColor});

  // 12. The theme.
  VelkiraMaterialTheme t;
  t.useMaterial3 = true;
  t.brightness = brightness;
  t.colorScheme = scheme;
  t.textTheme = text;
  // Stores the option itself, not scaffoldBase, so an absent override stays absent in the theme.
  t.scaffoldBackgroundColor = o.scaffoldBackgroundColor;
  t.iconColor = strongText;
  t.badge = {notifications.badgeBackground, notifications.badgeForeground};

  t.snackBar.backgroundColor = notifications.notificationBackground;
  t.snackBar.contentTextStyle.color = notifications.notificationForeground;
  t.snackBar.contentTextStyle.fontWeight = 500;
  t.snackBar.shape = corner;
  t.snackBar.floating = true;

  t.appBar.backgroundColor = bar;
  t.appBar.foregroundColor = headerFg;
  t.appBar.elevation = 0;
  t.appBar.scrolledUnderElevation = 0;
  t.appBar.surfaceTintColor = kTransparent;
  t.appBar.iconColor = headerFg;
  t.appBar.actionsIconColor = headerAction;
  // A copy, so the weight, spacing and colour set next do not reach titleMedium in t.textTheme.
  t.appBar.titleTextStyle = text.titleMedium;
  t.appBar.titleTextStyle.fontWeight = 700;
  t.appBar.titleTextStyle.letterSpacing = -0.2;
  t.appBar.titleTextStyle.color = headerFg;

  t.navigationBar.backgroundColor = bar;
  t.navigationBar.elevation = 0;
  t.navigationBar.surfaceTintColor = kTransparent;
  t.navigationBar.indicatorColor = scheme.secondaryContainer;
  t.navigationBar.selectedLabelStyle = withWeight(withColor(text.labelMedium, footerFg), 700);
  t.navigationBar.unselectedLabelStyle = withColor(text.labelMedium, footerMuted);
  t.navigationBar.selectedIconColor = footerFg;
  t.navigationBar.unselectedIconColor = footerMuted;

  t.card = {0, corner};
  t.dialog = {scheme.surfaceContainerHigh, scheme.surfaceTint, corner};
  t.bottomSheet = {scheme.surfaceContainerLow, scheme.surfaceTint, sheet};
  t.input.outlined = true;
  t.input.shape = corner;
  t.input.enabledBorderColor = scheme.outlineVariant;
  t.input.focusedBorderColor = scheme.primary;
  t.input.focusedBorderWidth = 2;
  t.floatingActionButtonShape = corner;
  t.elevatedButton.shape = corner;
  t.filledButton.shape = corner;
  t.outlinedButton.shape = corner;
  // Text buttons keep the component's own shape and spacing.
  t.textButton.shape = VelkiraCornerShape::all(20);
  t.textButton.paddingHorizontal = 12;
  t.textButton.paddingVertical = 8;

  // Passed on as given, absent values included; nothing is derived for them here.
  t.workspaceColors = VelkiraWorkspaceColors{o.paneHeaderColor, o.workspaceBackgroundColor};
  // Chosen by brightness alone; a dark scaffold in a light theme still gets the light set.
  t.gameColors = dark ? VelkiraGameColors::darkSet() : VelkiraGameColors::lightSet();
  t.notificationColors = notifications;
  return t;
}
