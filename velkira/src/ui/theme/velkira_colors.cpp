/*
 * Parses, mixes and measures colours, and derives the theme's bar, pane and workspace backgrounds
 * from them. The background lookups prefer a colour set explicitly in the theme; bar and workspace
 * otherwise tint a scheme surface through alphaBlend(). Nothing is cached, so each call reflects
 * the theme it is given.
 */
#include "velkira/src/ui/theme/velkira_colors.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "velkira/src/ui/theme/velkira_material_theme.h"

namespace {

// Halves round up, so 127.5 becomes 128. Clamping comes after the cast, so the input must already
// fit an int.
int roundChannel(double v) {
  double f = std::floor(v);
  int r = static_cast<int>((v - f >= 0.5) ? f + 1.0 : f);
  return std::clamp(r, 0, 255);
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void removeAll(std::string& text, std::string_view what) {
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) {
    text.erase(pos, what.size());
  }
}

double linearChannel(int channel) {
  double c = channel / 255.0;
  // Channels 0 to 10 fall on the straight part, and 11 upwards on the power curve.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

VelkiraColor VelkiraColors::parseHexColor(std::string_view text, VelkiraColor fallback) {
  if (text.empty()) return fallback;
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  // Prefixes go before the length is checked: "#abc" becomes "abc", "aabbcc", then "FFaabbcc".
  // Blank text ends up with length 0 and returns the fallback.
  std::string hex(text);
  removeAll(hex, "#");
  removeAll(hex, "0x");
  removeAll(hex, "0X");
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() == 6) hex = "FF" + hex;
  if (hex.size() != 8) return fallback;
  std::uint32_t value = 0;
  for (char c : hex) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return fallback;
    }
    // Exactly eight digits of four bits fill the 32-bit value, so nothing is shifted out.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return VelkiraColor(value);
}

VelkiraColor VelkiraColors::alphaBlend(VelkiraColor fg, VelkiraColor bg) {
  int a = fg.alpha();
  if (a == 0) return bg;
  if (a == 255) return fg;
  int inv = 255 - a;
  if (bg.alpha() == 255) {
    // Exact integer form: 255 is odd, so a quotient is never exactly half way.
    auto mix = [&](int f, int b) { return (f * a + b * inv + 127) / 255; };
    return VelkiraColor::fromArgb(255, mix(fg.red(), bg.red()), mix(fg.green(), bg.green()),
                                  mix(fg.blue(), bg.blue()));
  }
  double fa = a / 255.0;
  double ba = bg.alpha() / 255.0 * (1.0 - fa);
  // Never zero, because alpha 0 has already returned. Dividing by it undoes the alpha weighting,
  // so over a fully transparent background the foreground keeps its own channels.
  double outA = fa + ba;
  auto mix = [&](int f, int b) { return roundChannel((f * fa + b * ba) / outA); };
  return VelkiraColor::fromArgb(roundChannel(outA * 255.0), mix(fg.red(), bg.red()),
                                mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()));
}

VelkiraColor VelkiraColors::lerp(VelkiraColor a, VelkiraColor b, double t) {
  // A t outside 0 to 1 extrapolates, and roundChannel() then limits the result.
  auto mix = [t](int x, int y) { return roundChannel(x + (y - x) * t); };
  return VelkiraColor::fromArgb(mix(a.alpha(), b.alpha()), mix(a.red(), b.red()),
                                mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

std::optional<VelkiraColor> VelkiraColors::lerp(std::optional<VelkiraColor> a,
                                                std::optional<VelkiraColor> b, double t) {
  if (a && b) return lerp(*a, *b, t);
  if (!a && !b) return std::nullopt;
  // A missing side counts as the other colour at alpha 0, so only alpha fades: 200 at t = 0.25
  // gives 50 here and 150 in the case below.
  if (!a) return b->withAlpha(roundChannel(b->alpha() * t));
  return a->withAlpha(roundChannel(a->alpha() * (1.0 - t)));
}

double VelkiraColors::relativeLuminance(VelkiraColor color) {
  return 0.2126 * linearChannel(color.red()) + 0.7152 * linearChannel(color.green()) +
         0.0722 * linearChannel(color.blue());
}

VelkiraBrightness VelkiraColors::estimateBrightness(VelkiraColor color) {
  double l = relativeLuminance(color);
  // The cut lies at a luminance of about 0.337, so mid-grey 0x80, at about 0.216, counts as dark.
  return (l + 0.05) * (l + 0.05) > 0.15 ? VelkiraBrightness::light : VelkiraBrightness::dark;
}

VelkiraColor VelkiraColors::computeBarBackground(VelkiraBrightness brightness,
                                                 const VelkiraColorScheme& scheme,
                                                 VelkiraColor primary) {
  if (brightness == VelkiraBrightness::dark) {
    // Alpha 25 mixes in about 10% of primary.
    return alphaBlend(primary.withAlpha(25), scheme.surfaceContainer);
  }
  return alphaBlend(primary.withAlpha(24), scheme.surfaceContainerLow);
}

VelkiraColor VelkiraColors::barBackgroundOf(const VelkiraMaterialTheme& theme) {
  if (theme.appBar.backgroundColor) return *theme.appBar.backgroundColor;
  return computeBarBackground(theme.colorScheme.brightness, theme.colorScheme,
                              theme.colorScheme.primary);
}

std::optional<VelkiraColor> VelkiraColors::paneHeaderBackgroundOf(
    const VelkiraMaterialTheme& theme) {
  // Empty means the theme sets no pane header colour; no substitute is computed here.
  if (!theme.workspaceColors) return std::nullopt;
  return theme.workspaceColors->paneHeaderColor;
}

VelkiraColor VelkiraColors::workspaceBackgroundOf(const VelkiraMaterialTheme& theme) {
  if (theme.workspaceColors && theme.workspaceColors->workspaceBackgroundColor) {
    return *theme.workspaceColors->workspaceBackgroundColor;
  }
  const VelkiraColorScheme& scheme = theme.colorScheme;
  VelkiraColor scaffold = theme.effectiveScaffoldBackground();
  // A scaffold colour that differs from surface is taken as a deliberate choice and returned
  // untinted. Otherwise surface is darkened to set the workspace apart.
  if (scaffold != scheme.surface) return scaffold;
  if (scheme.brightness == VelkiraBrightness::dark) {
    return alphaBlend(velkira_colors::kBlack.withAlpha(50), scheme.surface);
  }
  // An opaque white surface becomes 244, 244, 245.
  return alphaBlend(VelkiraColor(0xFF0F172A).withAlpha(12), scheme.surface);
}

VelkiraNotificationColors VelkiraColors::notificationOf(const VelkiraMaterialTheme& theme) {
  // The theme's set is taken whole, not merged with the defaults field by field.
  if (theme.notificationColors) return *theme.notificationColors;
  return VelkiraNotificationColors::lightDefaults();
}
