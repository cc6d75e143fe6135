#pragma once
// The optional colours every theme record carries (configured definition, built
// theme data, theme options), in the order they are written, with the key each is
// written under. One list, so that a colour added to a theme reaches the readers,
// the writers and the copy from a definition to a built theme at once.
//
// f is called once per colour with the key and the same-named member of every
// record given: forEachThemeColour(f, a, b) calls f("surfaceColor", a.surfaceColor,
// b.surfaceColor) and so on.
template <typename F, typename... Records>
void forEachThemeColour(F&& f, Records&... records) {
  f("notificationBackground", records.notificationBackground...);
  f("notificationSuccessBackground", records.notificationSuccessBackground...);
  f("notificationWarningBackground", records.notificationWarningBackground...);
  f("notificationErrorBackground", records.notificationErrorBackground...);
  f("notificationBadgeColor", records.notificationBadgeColor...);
  f("badgeInfoColor", records.badgeInfoColor...);
  f("badgeSuccessColor", records.badgeSuccessColor...);
  f("badgeWarningColor", records.badgeWarningColor...);
  f("badgeErrorColor", records.badgeErrorColor...);
  f("barBackgroundColor", records.barBackgroundColor...);
  f("scaffoldBackgroundColor", records.scaffoldBackgroundColor...);
  f("surfaceColor", records.surfaceColor...);
  f("headerForegroundColor", records.headerForegroundColor...);
  f("footerForegroundColor", records.footerForegroundColor...);
  f("scaffoldForegroundColor", records.scaffoldForegroundColor...);
  f("barForegroundColor", records.barForegroundColor...);
  f("paneHeaderColor", records.paneHeaderColor...);
  f("workspaceBackgroundColor", records.workspaceBackgroundColor...);
}
