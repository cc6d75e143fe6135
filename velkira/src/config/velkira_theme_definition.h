#pragma once
// One configured theme. Colours stay text ("#28A745") until the theme is built;
// a colour given as a JSON integer is kept as "#" and eight upper-case hex digits.
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"

struct VelkiraThemeDefinition {
  std::string id = "custom";
  std::string name = "custom";
  std::optional<std::string> description;
  std::string primaryColor = "#28A745";
  std::optional<std::string> secondaryColor;
  std::optional<std::string> darkPrimaryColor;
  std::optional<std::string> darkSecondaryColor;
  std::string fontFamily = "Inter";
  double borderRadiusValue = 12;
  bool isCustom = false;
  std::string iconPack = "materialRounded";
  std::optional<std::string> notificationBackground;
  std::optional<std::string> notificationSuccessBackground;
  std::optional<std::string> notificationWarningBackground;
  std::optional<std::string> notificationErrorBackground;
  std::optional<std::string> notificationBadgeColor;
  std::optional<std::string> badgeInfoColor;
  std::optional<std::string> badgeSuccessColor;
  std::optional<std::string> badgeWarningColor;
  std::optional<std::string> badgeErrorColor;
  std::optional<std::string> barBackgroundColor;
  std::optional<std::string> scaffoldBackgroundColor;
  std::optional<std::string> surfaceColor;
  std::optional<std::string> headerForegroundColor;
  std::optional<std::string> footerForegroundColor;
  std::optional<std::string> scaffoldForegroundColor;
  std::optional<std::string> barForegroundColor;
  std::optional<std::string> paneHeaderColor;
  std::optional<std::string> workspaceBackgroundColor;

  static VelkiraThemeDefinition fromJson(const VelkiraJson& json);
  VelkiraJson toJson() const;

  // A colour value as the reader stores it: a string unchanged, an integer as
  // "#" + upper-case hex left-padded to eight digits, anything else as its text.
  static std::string colourText(const VelkiraJson& value);
};
