#pragma once
// A configured theme, built: its identity, its parsed colours and the light
// theme made from them.
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_theme_definition.h"
#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/theme/velkira_material_theme.h"

struct VelkiraThemeData {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  VelkiraColor primaryColor;
  std::optional<VelkiraColor> secondaryColor;
  std::string fontFamily;
  double borderRadiusValue = 12;
  bool isCustom = false;
  VelkiraMaterialTheme themeData;
  std::optional<VelkiraColor> notificationBackground;
  std::optional<VelkiraColor> notificationSuccessBackground;
  std::optional<VelkiraColor> notificationWarningBackground;
  std::optional<VelkiraColor> notificationErrorBackground;
  std::optional<VelkiraColor> notificationBadgeColor;
  std::optional<VelkiraColor> badgeInfoColor;
  std::optional<VelkiraColor> badgeSuccessColor;
  std::optional<VelkiraColor> badgeWarningColor;
  std::optional<VelkiraColor> badgeErrorColor;
  std::optional<VelkiraColor> barBackgroundColor;
  std::optional<VelkiraColor> scaffoldBackgroundColor;
  std::optional<VelkiraColor> surfaceColor;
  std::optional<VelkiraColor> headerForegroundColor;
  std::optional<VelkiraColor> footerForegroundColor;
  std::optional<VelkiraColor> scaffoldForegroundColor;
  std::optional<VelkiraColor> barForegroundColor;
  std::optional<VelkiraColor> paneHeaderColor;
  std::optional<VelkiraColor> workspaceBackgroundColor;

  // Colours as 32-bit ARGB integers; the theme itself is not written and this
  // form has no reader.
  VelkiraJson toJson() const;
};

// VelkiraThemeDefinition.toThemeData: the definition's colours parsed (the
// primary falls back to 0xFF28A745, any other unparsable colour becomes
// transparent) and its light theme built with them. The dark colours, the font
// family and the icon pack play no part in building.
VelkiraThemeData toThemeData(const VelkiraThemeDefinition& definition);
