#pragma once
// The classification as every screen element reads it, from its window's
// metrics (VelkiraMediaQuery::of gives them for a widget) and the shared
// device-profile manager. Each call classifies anew.
#include <memory>

#include "velkira/src/config/velkira_device_profile.h"
#include "velkira/src/config/velkira_device_profile_config.h"
#include "velkira/src/ui/layout/velkira_screen_info.h"
#include "velkira/src/ui/layout/velkira_screen_metrics.h"

class VelkiraScreenContextX {
 public:
  static std::shared_ptr<const VelkiraScreenInfo> screenInfo(const VelkiraScreenMetrics& window);
  static VelkiraDeviceProfile deviceProfile(const VelkiraScreenMetrics& window);
  static VelkiraDeviceProfileConfig deviceConfig(const VelkiraScreenMetrics& window);

  static bool isPhone(const VelkiraScreenMetrics& window);
  static bool isTablet(const VelkiraScreenMetrics& window);
  static bool isTabletPortrait(const VelkiraScreenMetrics& window);
  static bool isDesktop(const VelkiraScreenMetrics& window);
  static bool isDesktopPortrait(const VelkiraScreenMetrics& window);
  static bool isLargeDesktopLandscape(const VelkiraScreenMetrics& window);

  // Manual profile mode: a phone profile. Automatic: the window is under 600 wide.
  static bool isCompact(const VelkiraScreenMetrics& window);
  // Manual profile mode: the profile's token. Automatic: the token, and the
  // window at least 600 wide and 450 high.
  static bool allowPinning(const VelkiraScreenMetrics& window);
};
