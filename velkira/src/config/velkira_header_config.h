/*
 * Holds the header bar's settings as a plain value; the member initialisers make a default-built
 * record complete enough to serve as the fallback of a first parse.
 */
#pragma once
// The header bar section, "ui.headerBar" (also VelkiraConfig.header).
#include <cstdint>
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_avatar_shape.h"

struct VelkiraHeaderConfig {
  bool showIcon = true;
  bool showAppName = true;
  bool showBrand = false;
  std::string brandAsset = "assets/icons/app_icon_brand.png";
  bool showProfile = true;
  double defaultHeight = 56;
  // Empty means that nothing was configured, and toJson then omits the key.
  std::optional<int64_t> maxVisibleActions;
  std::optional<double> dividerThickness;
  std::optional<std::string> dividerColor;
  std::optional<std::string> foregroundColor;
  VelkiraAvatarShape avatarShape = VelkiraAvatarShape::m3;
  bool useMoreVertOnTouch = false;
  bool hideMenuButtonOnLargeDesktop = false;

  static VelkiraHeaderConfig fromJson(const VelkiraJson& json, const VelkiraHeaderConfig& fallback);
  VelkiraJson toJson() const;
};
