#pragma once
// Colour parsing, blending and the bar, pane-header, workspace and
// notification colours read back out of a built theme.
#include <optional>
#include <string_view>

#include "velkira/src/ui/theme/velkira_brightness.h"
#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/theme/velkira_color_scheme.h"
#include "velkira/src/ui/theme/velkira_notification_colors.h"

struct VelkiraMaterialTheme;

class VelkiraColors {
 public:
  // "#RRGGBB", "#AARRGGBB", "#RGB", with or without "#" or "0x", spaces around
  // allowed; anything else gives `fallback`.
  static VelkiraColor parseHexColor(std::string_view text,
                                    VelkiraColor fallback = velkira_colors::kTransparent);

  // Source-over compositing of `foreground` onto `background`. Every channel
  // is rounded to the nearest integer (halves up), so a blend never drifts
  // darker than the exact value the way truncation does.
  static VelkiraColor alphaBlend(VelkiraColor foreground, VelkiraColor background);

  // Linear interpolation of every channel, rounded like alphaBlend and clamped.
  static VelkiraColor lerp(VelkiraColor a, VelkiraColor b, double t);
  // Optional colours: an absent end fades the other one's alpha.
  static std::optional<VelkiraColor> lerp(std::optional<VelkiraColor> a,
                                          std::optional<VelkiraColor> b, double t);

  // WCAG 2.0 relative luminance of the colour (alpha ignored).
  static double relativeLuminance(VelkiraColor color);
  // Dark when (L + 0.05)^2 <= 0.15.
  static VelkiraBrightness estimateBrightness(VelkiraColor color);
  static bool isEstimatedDark(VelkiraColor color) {
    return estimateBrightness(color) == VelkiraBrightness::dark;
  }

  static VelkiraColor computeBarBackground(VelkiraBrightness brightness,
                                           const VelkiraColorScheme& scheme, VelkiraColor primary);

  static VelkiraColor barBackgroundOf(const VelkiraMaterialTheme& theme);
  static std::optional<VelkiraColor> paneHeaderBackgroundOf(const VelkiraMaterialTheme& theme);
  static VelkiraColor workspaceBackgroundOf(const VelkiraMaterialTheme& theme);
  static VelkiraNotificationColors notificationOf(const VelkiraMaterialTheme& theme);
};
