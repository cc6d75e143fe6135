#pragma once
// The layout tokens of one device profile: what the shell scales, shows and docks.
#include <cstdint>
#include <optional>

#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_device_profile.h"
#include "velkira/src/config/velkira_side_bar_alignment.h"
#include "velkira/src/config/velkira_side_bar_position.h"

// Default member values are the generic defaults, the fallback of fromJson.
struct VelkiraDeviceProfileConfig {
  bool allowOrientationChange = true;
  bool allowPinning = true;
  std::optional<int64_t> maxVisibleFooterItems;
  std::optional<int64_t> maxVisibleHeaderIcons;
  bool centerFooterItems = false;
  double spacingFactor = 1.0;
  double fontScale = 1.0;
  double iconScale = 1.0;
  double buttonHeight = 48;
  double sideBarWidth = 64;
  VelkiraSideBarPosition sideBarPosition = VelkiraSideBarPosition::left;
  VelkiraSideBarAlignment sideBarAlignment = VelkiraSideBarAlignment::center;
  int64_t recommendedGridColumns = 1;
  bool preferDockedSideBar = false;
  bool compactHeader = false;
  std::optional<double> footerHeight;
  double paneGap = 0;
  // Free values; nothing in this system reads them.
  VelkiraJson customProperties = VelkiraJson::object();

  // The framework's compiled row for a profile, its last layer of tokens.
  static VelkiraDeviceProfileConfig builtIn(VelkiraDeviceProfile profile);

  // Reads a token object over fallback (the generic defaults when none is given).
  // The two maxima and "footerHeight" are cleared by an explicit null.
  static VelkiraDeviceProfileConfig fromJson(const VelkiraJson& json);
  static VelkiraDeviceProfileConfig fromJson(const VelkiraJson& json,
                                             const VelkiraDeviceProfileConfig& fallback);
  VelkiraJson toJson() const;
};
