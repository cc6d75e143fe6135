#pragma once
// The application's logos and the texts of the splash screen, "app.branding".
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"

struct VelkiraAppBranding {
  std::string logoAsset = "assets/icons/app_icon.png";
  std::string logoAssetLight = "assets/icons/app_icon_light.png";
  std::string logoAssetDark = "assets/icons/app_icon_dark.png";
  std::string brandAsset = "assets/icons/app_icon_brand.png";
  std::optional<std::string> brandAssetLight;
  std::optional<std::string> brandAssetDark;
  std::optional<std::string> tagline;
  std::optional<std::string> versionText;
  std::optional<std::string> footerText = "Powered by Ostrane Velkira";

  // The dark or light logo when it is not empty, else logoAsset.
  const std::string& resolveLogoAsset(bool dark) const;

  static VelkiraAppBranding fromJson(const VelkiraJson& json, const VelkiraAppBranding& fallback);
  VelkiraJson toJson() const;
};
