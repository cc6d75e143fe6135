/*
 * Callers fill the options they care about and pass them to one static call, which returns the
 * theme by value and keeps no state. The overrides depend on one another, so setting one can
 * change colours derived for others.
 */
#pragma once
// Builds the complete theme from a primary (seed) colour and optional overrides.
#include <optional>

#include "velkira/src/ui/theme/velkira_brightness.h"
#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/theme/velkira_material_theme.h"

// The named overrides of VelkiraTheme::build; an absent one is derived.
struct VelkiraThemeOptions {
  // Shared by cards, dialogs, inputs and most buttons; text buttons keep a fixed radius.
  double borderRadiusValue = 12;
  std::optional<VelkiraColor> barBackgroundColor;
  std::optional<VelkiraColor> scaffoldBackgroundColor;
  // Also the scaffold's base colour for choosing text when scaffoldBackgroundColor is absent.
  std::optional<VelkiraColor> surfaceColor;
  std::optional<VelkiraColor> headerForegroundColor;
  std::optional<VelkiraColor> footerForegroundColor;
  std::optional<VelkiraColor> scaffoldForegroundColor;
  // Used for the header and the footer, each only where it has no foreground of its own.
  std::optional<VelkiraColor> barForegroundColor;
  std::optional<VelkiraColor> paneHeaderColor;
  std::optional<VelkiraColor> workspaceBackgroundColor;
  std::optional<VelkiraColor> notificationBackground;
  std::optional<VelkiraColor> notificationSuccessBackground;
  std::optional<VelkiraColor> notificationWarningBackground;
  std::optional<VelkiraColor> notificationErrorBackground;
  std::optional<VelkiraColor> notificationBadgeColor;
  std::optional<VelkiraColor> badgeInfoColor;
  std::optional<VelkiraColor> badgeSuccessColor;
  std::optional<VelkiraColor> badgeWarningColor;
  std::optional<VelkiraColor> badgeErrorColor;
};

class VelkiraTheme {
 public:
  using Options = VelkiraThemeOptions;

  static VelkiraMaterialTheme build(VelkiraBrightness brightness, VelkiraColor primary,
                                    std::optional<VelkiraColor> secondary,
                                    const Options& options = {});
};
