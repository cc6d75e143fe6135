#include "velkira/src/config/velkira_theme_definition.h"

#include <cstdio>
#include <string_view>

#include "velkira/src/config/velkira_theme_colours.h"

using namespace velkira_config;

std::string VelkiraThemeDefinition::colourText(const VelkiraJson& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) {
    bool negative =
        value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0;
    unsigned long long magnitude =
        value.is_number_unsigned()
            ? value.get<uint64_t>()
            : (negative ? 0ULL - static_cast<unsigned long long>(value.get<int64_t>())
                        : static_cast<unsigned long long>(value.get<int64_t>()));
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llX", magnitude);
    std::string text = (negative ? "-" : "") + std::string(digits);
    if (text.size() < 8) text.insert(0, 8 - text.size(), '0');
    return "#" + text;
  }
  return textForm(value);
}

namespace {

std::optional<std::string> colour(const VelkiraJson& json, Keys keys) {
  auto f = firstValue(json, keys);
  if (!f) return std::nullopt;
  return VelkiraThemeDefinition::colourText(*f.value);
}

}  // namespace

VelkiraThemeDefinition VelkiraThemeDefinition::fromJson(const VelkiraJson& json) {
  VelkiraThemeDefinition d;
  d.id = readString(json, {"id"}, "custom");
  d.name = readString(json, {"name"}, d.id);
  d.description = readOptionalString(json, {"description"}, std::nullopt);
  d.primaryColor = colour(json, {"primaryColor", "primary"}).value_or("#28A745");
  d.secondaryColor = colour(json, {"secondaryColor", "secondary"});
  d.darkPrimaryColor = colour(json, {"darkPrimaryColor", "darkPrimary"});
  d.darkSecondaryColor = colour(json, {"darkSecondaryColor", "darkSecondary"});
  d.fontFamily = readString(json, {"fontFamily"}, "Inter");
  d.borderRadiusValue = readNumber(json, {"borderRadiusValue"}, 12);
  d.isCustom = readBool(json, {"isCustom"}, false);
  d.iconPack = readString(json, {"iconPack"}, "materialRounded");
  d.notificationBackground = colour(json, {"notificationBackground", "notificationBg"});
  d.notificationSuccessBackground =
      colour(json, {"notificationSuccessBackground", "notificationSuccess"});
  d.notificationWarningBackground =
      colour(json, {"notificationWarningBackground", "notificationWarning"});
  d.notificationErrorBackground =
      colour(json, {"notificationErrorBackground", "notificationError"});
  d.notificationBadgeColor =
      colour(json, {"badgeColor", "notificationBadgeColor", "notificationBadge"});
  d.badgeInfoColor = colour(json, {"badgeInfoColor", "badgeInfo"});
  d.badgeSuccessColor = colour(json, {"badgeSuccessColor", "badgeSuccess"});
  d.badgeWarningColor = colour(json, {"badgeWarningColor", "badgeWarning"});
  d.badgeErrorColor = colour(json, {"badgeErrorColor", "badgeError"});
  d.barBackgroundColor =
      colour(json, {"barBackgroundColor", "barBackground", "headerBackgroundColor"});
  d.scaffoldBackgroundColor = colour(json, {"scaffoldBackgroundColor", "scaffoldBackground"});
  d.surfaceColor = colour(json, {"surfaceColor", "surface"});
  d.headerForegroundColor = colour(json, {"headerForegroundColor", "headerForeground"});
  d.footerForegroundColor = colour(json, {"footerForegroundColor", "footerForeground"});
  d.scaffoldForegroundColor = colour(json, {"scaffoldForegroundColor", "scaffoldForeground"});
  d.barForegroundColor = colour(json, {"barForegroundColor", "barForeground"});
  d.paneHeaderColor =
      colour(json, {"paneHeaderColor", "paneHeaderBackgroundColor", "paneHeaderBackground"});
  d.workspaceBackgroundColor =
      colour(json, {"workspaceBackgroundColor", "workspaceBackground", "workspaceColor"});
  return d;
}

VelkiraJson VelkiraThemeDefinition::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  auto put = [&j](const char* key, const std::optional<std::string>& value) {
    if (value) j[key] = *value;
  };
  j["id"] = id;
  j["name"] = name;
  put("description", description);
  j["primaryColor"] = primaryColor;
  put("secondaryColor", secondaryColor);
  put("darkPrimaryColor", darkPrimaryColor);
  put("darkSecondaryColor", darkSecondaryColor);
  j["fontFamily"] = fontFamily;
  j["borderRadiusValue"] = borderRadiusValue;
  if (isCustom) j["isCustom"] = true;
  if (iconPack != "materialRounded") j["iconPack"] = iconPack;
  forEachThemeColour(
      [&](const char* key, const std::optional<std::string>& value) {
        put(key, value);
        // Older readers look for the badge colour under its short key.
        if (std::string_view(key) == "notificationBadgeColor") put("badgeColor", value);
      },
      *this);
  return j;
}
