/*
 * Carries the footer bar's settings between JSON and the struct, field by field; what the JSON
 * leaves out comes from the fallback.
 */
#include "velkira/src/config/velkira_footer_config.h"

using namespace velkira_config;

VelkiraFooterConfig VelkiraFooterConfig::fromJson(const VelkiraJson& json,
                                                  const VelkiraFooterConfig& fallback) {
  VelkiraFooterConfig f;
  f.defaultHeight = readNumber(json, {"defaultHeight"}, fallback.defaultHeight);
  f.centerItems = readBool(json, {"centerItems"}, fallback.centerItems);
  f.maxVisibleItems = readOptionalInteger(json, {"maxVisibleItems"}, fallback.maxVisibleItems);
  f.dividerThickness = readOptionalNumber(json, {"dividerThickness"}, fallback.dividerThickness);
  f.dividerColor = readOptionalString(json, {"dividerColor"}, fallback.dividerColor);
  // Two keys are accepted for this colour, but toJson writes only "foregroundColor".
  f.foregroundColor =
      readOptionalString(json, {"foregroundColor", "barForegroundColor"}, fallback.foregroundColor);
  return f;
}

VelkiraJson VelkiraFooterConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["defaultHeight"] = defaultHeight;
  j["centerItems"] = centerItems;
  // The optional fields are written only when set, so an unset limit shows as a missing key and
  // not as 0 or null.
  if (maxVisibleItems) j["maxVisibleItems"] = *maxVisibleItems;
  if (dividerThickness) j["dividerThickness"] = *dividerThickness;
  if (dividerColor) j["dividerColor"] = *dividerColor;
  if (foregroundColor) j["foregroundColor"] = *foregroundColor;
  return j;
}
