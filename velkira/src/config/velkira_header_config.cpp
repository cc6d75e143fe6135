/*
 * Builds a header bar record from a JSON object and turns one back into JSON. Each lookup gets a
 * list of accepted keys and the matching value of the fallback record, so a partial section can be
 * laid over a complete record. toJson writes under the first key of each list, so its output can
 * be parsed again.
 */
#include "velkira/src/config/velkira_header_config.h"

using namespace velkira_config;

VelkiraHeaderConfig VelkiraHeaderConfig::fromJson(const VelkiraJson& json,
                                                  const VelkiraHeaderConfig& fallback) {
  VelkiraHeaderConfig h;
  h.showIcon = readBool(json, {"showIcon", "icon"}, fallback.showIcon);
  h.showAppName = readBool(json, {"showAppName", "appName"}, fallback.showAppName);
  h.showBrand = readBool(json, {"showBrand", "brand"}, fallback.showBrand);
  h.brandAsset = readString(json, {"brandAsset"}, fallback.brandAsset);
  h.showProfile = readBool(json, {"showProfile", "profile"}, fallback.showProfile);
  h.defaultHeight = readNumber(json, {"defaultHeight"}, fallback.defaultHeight);
  h.maxVisibleActions =
      readOptionalInteger(json, {"maxVisibleActions", "maxVisibleIcons", "maxVisibleActionIcons"},
                          fallback.maxVisibleActions);
  h.dividerThickness = readOptionalNumber(json, {"dividerThickness"}, fallback.dividerThickness);
  h.dividerColor = readOptionalString(json, {"dividerColor"}, fallback.dividerColor);
  h.foregroundColor =
      readOptionalString(json, {"foregroundColor", "barForegroundColor"}, fallback.foregroundColor);
  // The text reader gets no default because the fallback here is an enum, not a text; it goes to
  // the conversion instead.
  h.avatarShape =
      avatarShapeFromString(readOptionalString(json, {"avatarShape", "profileShape"}, std::nullopt),
                            fallback.avatarShape);
  h.useMoreVertOnTouch =
      readBool(json, {"useMoreVertOnTouch", "useMoreVertOnMobile", "useVerticalDotsOnTouch"},
               fallback.useMoreVertOnTouch);
  h.hideMenuButtonOnLargeDesktop =
      readBool(json, {"hideMenuButtonOnLargeDesktop", "alwaysShowDrawerOnLargeDesktop"},
               fallback.hideMenuButtonOnLargeDesktop);
  return h;
}

VelkiraJson VelkiraHeaderConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["showIcon"] = showIcon;
  j["showAppName"] = showAppName;
  j["showBrand"] = showBrand;
  j["showProfile"] = showProfile;
  j["brandAsset"] = brandAsset;
  j["defaultHeight"] = defaultHeight;
  j["avatarShape"] = nameOf(avatarShape);
  // Optional values are written only when set, so a missing key leaves the choice to the fallback
  // of the next read.
  if (maxVisibleActions) j["maxVisibleActions"] = *maxVisibleActions;
  if (dividerThickness) j["dividerThickness"] = *dividerThickness;
  if (dividerColor) j["dividerColor"] = *dividerColor;
  if (foregroundColor) j["foregroundColor"] = *foregroundColor;
  // A false flag is left out too, so it reads back as false only over a fallback where it is
  // false, as in a default-built record.
  if (useMoreVertOnTouch) j["useMoreVertOnTouch"] = true;
  if (hideMenuButtonOnLargeDesktop) j["hideMenuButtonOnLargeDesktop"] = true;
  return j;
}
