#pragma once
// What the frame's decisions read of the window: its size, its classification
// and the active profile's layout tokens, taken once so that the decisions are
// plain functions of a value (and tables in the tests).
#include <optional>

#include "velkira/src/config/velkira_device_profile_config.h"
#include "velkira/src/ui/layout/velkira_screen_metrics.h"

struct VelkiraShellWindow {
  double width = 0;
  double height = 0;
  bool isPhone = false;
  bool isTablet = false;
  bool isTabletPortrait = false;
  bool isDesktop = false;
  bool isLargeDesktopLandscape = false;
  bool isCompact = false;
  double diagonalInches = 0;
  // The tokens the frame reads.
  bool preferDockedSideBar = false;
  double sideBarWidth = 64;
  VelkiraSideBarPosition sideBarPosition = VelkiraSideBarPosition::left;
  VelkiraSideBarAlignment sideBarAlignment = VelkiraSideBarAlignment::center;
  std::optional<int64_t> maxVisibleHeaderIcons;
  std::optional<int64_t> maxVisibleFooterItems;
  bool centerFooterItems = false;
  std::optional<double> footerHeight;
  double fontScale = 1.0;

  // Classifies the window through the shared device-profile manager.
  static VelkiraShellWindow classify(const VelkiraScreenMetrics& metrics);
  // A window of this profile's tokens; the rest as given. For tables.
  void applyTokens(const VelkiraDeviceProfileConfig& tokens);

  // A large desktop: the large-desktop profile, or a desktop over 15 inches.
  bool largeDesktop() const {
    return isLargeDesktopLandscape || (isDesktop && diagonalInches > 15);
  }
  // A desktop profile outside the compact class: where the drawer docks.
  bool desktopNotCompact() const { return isDesktop && !isCompact; }

  bool operator==(const VelkiraShellWindow&) const = default;
};
