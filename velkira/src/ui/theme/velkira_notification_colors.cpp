/*
 * Supplies the background and foreground pairs for toasts and badges. Fixed light and dark sets
 * serve as defaults; fromBase lays optional backgrounds over one of them and then picks a
 * foreground for each final background. The lerp method blends two complete sets.
 */
#include "velkira/src/ui/theme/velkira_notification_colors.h"

#include "velkira/src/ui/theme/velkira_colors.h"

VelkiraNotificationColors VelkiraNotificationColors::lightDefaults() {
  // Values go in field order as background, foreground pairs: notification, success, warning,
  // error, plain badge, then the info, success, warning and error badges. The plain badge differs
  // from the other light pairs, with white on a strong red.
  return {0xFFE0F2FE, 0xFF0369A1, 0xFFDCFCE7, 0xFF15803D, 0xFFFEF3C7,
          0xFFB45309, 0xFFFEE2E2, 0xFFB91C1C, 0xFFDC2626, velkira_colors::kWhite,
          0xFFE0F2FE, 0xFF0369A1, 0xFFDCFCE7, 0xFF15803D, 0xFFFEF3C7,
          0xFFB45309, 0xFFFEE2E2, 0xFFB91C1C};
}

VelkiraNotificationColors VelkiraNotificationColors::darkDefaults() {
  return {0xFF1E293B, velkira_colors::kWhite, 0xFF2E7D32, velkira_colors::kWhite,
          0xFFEF6C00, velkira_colors::kWhite, 0xFFC62828, velkira_colors::kWhite,
          0xFFE53935, velkira_colors::kWhite, 0xFF0284C7, velkira_colors::kWhite,
          0xFF16A34A, velkira_colors::kWhite, 0xFFD97706, velkira_colors::kWhite,
          0xFFDC2626, velkira_colors::kWhite};
}

// The background argument replaces the notification background alone; the others come from o or
// the defaults. With nothing supplied, the result equals the default set for that brightness.
VelkiraNotificationColors VelkiraNotificationColors::fromBase(
    std::optional<VelkiraColor> background, VelkiraBrightness brightness, const Backgrounds& o) {
  bool dark = brightness == VelkiraBrightness::dark;
  VelkiraNotificationColors d = dark ? darkDefaults() : lightDefaults();
  // Dark brightness gives white whatever the background. Otherwise the background's luminance
  // decides, so a dark custom colour in a light theme gets white text and a light one keeps the
  // tinted onLight colour.
  auto fg = [dark](VelkiraColor bg, VelkiraColor onLight) {
    return dark || VelkiraColors::isEstimatedDark(bg) ? velkira_colors::kWhite : onLight;
  };
  VelkiraNotificationColors r;
  r.notificationBackground = background.value_or(d.notificationBackground);
  r.successBackground = o.successBackground.value_or(d.successBackground);
  r.warningBackground = o.warningBackground.value_or(d.warningBackground);
  r.errorBackground = o.errorBackground.value_or(d.errorBackground);
  r.badgeBackground = o.badgeBackground.value_or(d.badgeBackground);
  r.badgeInfoBackground = o.badgeInfoBackground.value_or(d.badgeInfoBackground);
  r.badgeSuccessBackground = o.badgeSuccessBackground.value_or(d.badgeSuccessBackground);
  r.badgeWarningBackground = o.badgeWarningBackground.value_or(d.badgeWarningBackground);
  r.badgeErrorBackground = o.badgeErrorBackground.value_or(d.badgeErrorBackground);

  // Foregrounds come after all backgrounds are settled, because each is chosen from the final
  // colour, not the default it may have replaced.
  r.notificationForeground = fg(r.notificationBackground, 0xFF0369A1);
  r.successForeground = fg(r.successBackground, 0xFF15803D);
  r.warningForeground = fg(r.warningBackground, 0xFFB45309);
  r.errorForeground = fg(r.errorBackground, 0xFFB91C1C);
  // The light default 0xFFDC2626 has a luminance of about 0.167; (0.167 + 0.05)^2 is about 0.047,
  // under the 0.15 limit, so it counts as dark and gets white. The deep red here is for lighter
  // badge backgrounds.
  r.badgeForeground = fg(r.badgeBackground, 0xFF991B1B);
  r.badgeInfoForeground = fg(r.badgeInfoBackground, 0xFF0369A1);
  r.badgeSuccessForeground = fg(r.badgeSuccessBackground, 0xFF15803D);
  r.badgeWarningForeground = fg(r.badgeWarningBackground, 0xFFB45309);
  r.badgeErrorForeground = fg(r.badgeErrorBackground, 0xFFB91C1C);
  return r;
}

VelkiraNotificationColors VelkiraNotificationColors::lerp(const VelkiraNotificationColors* other,
                                                          double t) const {
  // Without a second set the current one is returned unchanged, whatever t is.
  if (!other) return *this;
  auto l = [t](VelkiraColor a, VelkiraColor b) { return VelkiraColors::lerp(a, b, t); };
  const VelkiraNotificationColors& o = *other;
  // Positional like the default sets: swapping two entries would still compile but put colours in
  // the wrong fields.
  return {l(notificationBackground, o.notificationBackground),
          l(notificationForeground, o.notificationForeground),
          l(successBackground, o.successBackground),
          l(successForeground, o.successForeground),
          l(warningBackground, o.warningBackground),
          l(warningForeground, o.warningForeground),
          l(errorBackground, o.errorBackground),
          l(errorForeground, o.errorForeground),
          l(badgeBackground, o.badgeBackground),
          l(badgeForeground, o.badgeForeground),
          l(badgeInfoBackground, o.badgeInfoBackground),
          l(badgeInfoForeground, o.badgeInfoForeground),
          l(badgeSuccessBackground, o.badgeSuccessBackground),
          l(badgeSuccessForeground, o.badgeSuccessForeground),
          l(badgeWarningBackground, o.badgeWarningBackground),
          l(badgeWarningForeground, o.badgeWarningForeground),
          l(badgeErrorBackground, o.badgeErrorBackground),
          l(badgeErrorForeground, o.badgeErrorForeground)};
}
