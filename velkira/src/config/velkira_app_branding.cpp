/*
 * Picks the logo for a dark or light display and converts the branding between JSON and a record.
 * Values missing from the document come from the fallback one by one, and several assets accept a
 * shorter second key.
 */
#include "velkira/src/config/velkira_app_branding.h"

using namespace velkira_config;

// An empty variant leads straight to logoAsset, never to the opposite variant. The returned
// reference points into this object and must not outlive it.
const std::string& VelkiraAppBranding::resolveLogoAsset(bool dark) const {
  if (dark && !logoAssetDark.empty()) return logoAssetDark;
  if (!dark && !logoAssetLight.empty()) return logoAssetLight;
  return logoAsset;
}

VelkiraAppBranding VelkiraAppBranding::fromJson(const VelkiraJson& json,
                                                const VelkiraAppBranding& fallback) {
  VelkiraAppBranding b;
  b.logoAsset = readString(json, {"logoAsset"}, fallback.logoAsset);
  // The first key wins when both hold a value: logoAssetLight before logoLight.
  b.logoAssetLight = readString(json, {"logoAssetLight", "logoLight"}, fallback.logoAssetLight);
  b.logoAssetDark = readString(json, {"logoAssetDark", "logoDark"}, fallback.logoAssetDark);
  b.brandAsset = readString(json, {"brandAsset"}, fallback.brandAsset);
  b.brandAssetLight =
      readOptionalString(json, {"brandAssetLight", "brandLight"}, fallback.brandAssetLight);
  b.brandAssetDark =
      readOptionalString(json, {"brandAssetDark", "brandDark"}, fallback.brandAssetDark);
  b.tagline = readOptionalString(json, {"tagline"}, fallback.tagline);
  b.versionText = readOptionalString(json, {"versionText"}, fallback.versionText);
  b.footerText = readOptionalString(json, {"footerText"}, fallback.footerText);
  return b;
}

namespace {
VelkiraJson brandingOrNull(const std::optional<std::string>& v) {
  return v ? VelkiraJson(*v) : VelkiraJson();
}
}  // namespace

VelkiraJson VelkiraAppBranding::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["logoAsset"] = logoAsset;
  j["logoAssetLight"] = logoAssetLight;
  j["logoAssetDark"] = logoAssetDark;
  j["brandAsset"] = brandAsset;
  // Unset variants are left out, while the three texts below are written as null. Both read back
  // as no value, so the fallback applies.
  if (brandAssetLight) j["brandAssetLight"] = *brandAssetLight;
  if (brandAssetDark) j["brandAssetDark"] = *brandAssetDark;
  j["tagline"] = brandingOrNull(tagline);
  j["versionText"] = brandingOrNull(versionText);
  j["footerText"] = brandingOrNull(footerText);
  return j;
}
