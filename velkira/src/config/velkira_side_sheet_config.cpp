/*
 * Reads the side sheet's settings over a fallback and writes each of them back under the same key,
 * so the output does not lean on a fallback.
 */
#include "velkira/src/config/velkira_side_sheet_config.h"

using namespace velkira_config;

VelkiraSideSheetConfig VelkiraSideSheetConfig::fromJson(const VelkiraJson& json,
                                                        const VelkiraSideSheetConfig& fallback) {
  VelkiraSideSheetConfig s;
  // Kept as read, with no clamping to 0 to 1 here.
  s.defaultWidthRatio = readNumber(json, {"defaultWidthRatio"}, fallback.defaultWidthRatio);
  s.barrierOpacity = readNumber(json, {"barrierOpacity"}, fallback.barrierOpacity);
  s.showDragHandle = readBool(json, {"showDragHandle"}, fallback.showDragHandle);
  return s;
}

VelkiraJson VelkiraSideSheetConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["defaultWidthRatio"] = defaultWidthRatio;
  j["barrierOpacity"] = barrierOpacity;
  j["showDragHandle"] = showDragHandle;
  return j;
}
