/*
 * Converts the application section between JSON and a record, field by field over a fallback, and
 * hands the nested branding object to VelkiraAppBranding.
 */
#include "velkira/src/config/velkira_app_config.h"

using namespace velkira_config;

VelkiraAppConfig VelkiraAppConfig::fromJson(const VelkiraJson& json,
                                            const VelkiraAppConfig& fallback) {
  VelkiraAppConfig a;
  a.id = readString(json, {"id", "appId"}, fallback.id);
  a.name = readString(json, {"name", "appName"}, fallback.name);
  a.tagline = readOptionalString(json, {"tagline"}, fallback.tagline);
  a.version = readString(json, {"version", "versionText"}, fallback.version);
  a.buildNumber = readInteger(json, {"buildNumber", "build"}, fallback.buildNumber);
  a.environment = readString(json, {"environment", "env"}, fallback.environment);
  a.footerText = readOptionalString(json, {"footerText"}, fallback.footerText);
  // A missing branding gives an empty object, so each of its fields comes from the fallback.
  // inSection adds the section to an error's path, which then reads branding.logoAsset.
  const VelkiraJson& branding = sectionOf(json, {"branding"});
  a.branding = inSection("branding",
                         [&] { return VelkiraAppBranding::fromJson(branding, fallback.branding); });
  a.velkiraVersion =
      readString(json, {"velkiraVersion", "frameworkVersion"}, fallback.velkiraVersion);
  return a;
}

VelkiraJson VelkiraAppConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  // An empty id and an unset tagline are left out, but an unset footerText is written as null.
  if (!id.empty()) j["id"] = id;
  j["name"] = name;
  if (tagline) j["tagline"] = *tagline;
  j["version"] = version;
  j["buildNumber"] = buildNumber;
  j["environment"] = environment;
  j["footerText"] = footerText ? VelkiraJson(*footerText) : VelkiraJson();
  j["velkiraVersion"] = velkiraVersion;
  j["branding"] = branding.toJson();
  return j;
}
