#include "velkira/src/ui/theme/velkira_theme_data.h"

#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_theme.h"

namespace {

std::optional<VelkiraColor> parsed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return VelkiraColors::parseHexColor(*text);
}

VelkiraJson argb(VelkiraColor c) {
  return static_cast<std::uint64_t>(c.value);
}

}  // namespace

VelkiraJson VelkiraThemeData::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["id"] = id;
  j["name"] = name;
  j["description"] = description ? VelkiraJson(*description) : VelkiraJson(nullptr);
  j["primaryColor"] = argb(primaryColor);
  j["secondaryColor"] = secondaryColor ? argb(*secondaryColor) : VelkiraJson(nullptr);
  j["fontFamily"] = fontFamily;
  j["borderRadiusValue"] = borderRadiusValue;
  j["isCustom"] = isCustom;
  auto put = [&j](const char* key, const std::optional<VelkiraColor>& c) {
    if (c) j[key] = argb(*c);
  };
  put("notificationBackground", notificationBackground);
  put("notificationSuccessBackground", notificationSuccessBackground);
  put("notificationWarningBackground", notificationWarningBackground);
  put("notificationErrorBackground", notificationErrorBackground);
  put("notificationBadgeColor", notificationBadgeColor);
  put("badgeColor", notificationBadgeColor);
  put("badgeInfoColor", badgeInfoColor);
  put("badgeSuccessColor", badgeSuccessColor);
  put("badgeWarningColor", badgeWarningColor);
  put("badgeErrorColor", badgeErrorColor);
  put("barBackgroundColor", barBackgroundColor);
  put("scaffoldBackgroundColor", scaffoldBackgroundColor);
  put("surfaceColor", surfaceColor);
  put("headerForegroundColor", headerForegroundColor);
  put("footerForegroundColor", footerForegroundColor);
  put("scaffoldForegroundColor", scaffoldForegroundColor);
  put("barForegroundColor", barForegroundColor);
  put("paneHeaderColor", paneHeaderColor);
  put("workspaceBackgroundColor", workspaceBackgroundColor);
  return j;
}

VelkiraThemeData toThemeData(const VelkiraThemeDefinition& d) {
  VelkiraThemeData t;
  t.id = d.id;
  t.name = d.name;
  t.description = d.description;
  t.primaryColor = VelkiraColors::parseHexColor(d.primaryColor, VelkiraColor(0xFF28A745));
  t.secondaryColor = parsed(d.secondaryColor);
  t.fontFamily = d.fontFamily;
  t.borderRadiusValue = d.borderRadiusValue;
  t.isCustom = d.isCustom;
  t.notificationBackground = parsed(d.notificationBackground);
  t.notificationSuccessBackground = parsed(d.notificationSuccessBackground);
  t.notificationWarningBackground = parsed(d.notificationWarningBackground);
  t.notificationErrorBackground = parsed(d.notificationErrorBackground);
  t.notificationBadgeColor = parsed(d.notificationBadgeColor);
  t.badgeInfoColor = parsed(d.badgeInfoColor);
  t.badgeSuccessColor = parsed(d.badgeSuccessColor);
  t.badgeWarningColor = parsed(d.badgeWarningColor);
  t.badgeErrorColor = parsed(d.badgeErrorColor);
  t.barBackgroundColor = parsed(d.barBackgroundColor);
  t.scaffoldBackgroundColor = parsed(d.scaffoldBackgroundColor);
  t.surfaceColor = parsed(d.surfaceColor);
  t.headerForegroundColor = parsed(d.headerForegroundColor);
  t.footerForegroundColor = parsed(d.footerForegroundColor);
  t.scaffoldForegroundColor = parsed(d.scaffoldForegroundColor);
  t.barForegroundColor = parsed(d.barForegroundColor);
  t.paneHeaderColor = parsed(d.paneHeaderColor);
  t.workspaceBackgroundColor = parsed(d.workspaceBackgroundColor);

  VelkiraThemeOptions o;
  o.borderRadiusValue = d.borderRadiusValue;
  o.barBackgroundColor = t.barBackgroundColor;
  o.scaffoldBackgroundColor = t.scaffoldBackgroundColor;
  o.surfaceColor = t.surfaceColor;
  o.headerForegroundColor = t.headerForegroundColor;
  o.footerForegroundColor = t.footerForegroundColor;
  o.scaffoldForegroundColor = t.scaffoldForegroundColor;
  o.barForegroundColor = t.barForegroundColor;
  o.paneHeaderColor = t.paneHeaderColor;
  o.workspaceBackgroundColor = t.workspaceBackgroundColor;
  o.notificationBackground = t.notificationBackground;
  o.notificationSuccessBackground = t.notificationSuccessBackground;
  o.notificationWarningBackground = t.notificationWarningBackground;
  o.notificationErrorBackground = t.notificationErrorBackground;
  o.notificationBadgeColor = t.notificationBadgeColor;
  o.badgeInfoColor = t.badgeInfoColor;
  o.badgeSuccessColor = t.badgeSuccessColor;
  o.badgeWarningColor = t.badgeWarningColor;
  o.badgeErrorColor = t.badgeErrorColor;
  t.themeData = VelkiraTheme::build(VelkiraBrightness::light, t.primaryColor, t.secondaryColor, o);
  return t;
}
