#pragma once
// Toast and badge colours of the theme: the first eight for the toasts (info,
// success, warning, error), the last ten for the badges.
#include <optional>

#include "velkira/src/ui/theme/velkira_brightness.h"
#include "velkira/src/ui/theme/velkira_color.h"

struct VelkiraNotificationColors {
  VelkiraColor notificationBackground;
  VelkiraColor notificationForeground;
  VelkiraColor successBackground;
  VelkiraColor successForeground;
  VelkiraColor warningBackground;
  VelkiraColor warningForeground;
  VelkiraColor errorBackground;
  VelkiraColor errorForeground;
  VelkiraColor badgeBackground;
  VelkiraColor badgeForeground;
  VelkiraColor badgeInfoBackground;
  VelkiraColor badgeInfoForeground;
  VelkiraColor badgeSuccessBackground;
  VelkiraColor badgeSuccessForeground;
  VelkiraColor badgeWarningBackground;
  VelkiraColor badgeWarningForeground;
  VelkiraColor badgeErrorBackground;
  VelkiraColor badgeErrorForeground;

  // The backgrounds fromBase may be given besides the notification one.
  struct Backgrounds {
    std::optional<VelkiraColor> successBackground;
    std::optional<VelkiraColor> warningBackground;
    std::optional<VelkiraColor> errorBackground;
    std::optional<VelkiraColor> badgeBackground;
    std::optional<VelkiraColor> badgeInfoBackground;
    std::optional<VelkiraColor> badgeSuccessBackground;
    std::optional<VelkiraColor> badgeWarningBackground;
    std::optional<VelkiraColor> badgeErrorBackground;
  };

  static VelkiraNotificationColors lightDefaults();
  static VelkiraNotificationColors darkDefaults();

  // Given backgrounds over the default set of the brightness; each foreground
  // is white on a dark background or in dark brightness, else a fixed colour.
  static VelkiraNotificationColors fromBase(std::optional<VelkiraColor> background,
                                            VelkiraBrightness brightness,
                                            const Backgrounds& others = {});

  VelkiraNotificationColors lerp(const VelkiraNotificationColors* other, double t) const;

  bool operator==(const VelkiraNotificationColors&) const = default;
};
