/*
 * Answers layout questions about a window by asking the shared manager for its profile and
 * comparing the result. The profile questions therefore follow a manual profile when one is in
 * force. Otherwise each one classifies the window and publishes the info, so even a plain query
 * has that side effect.
 */
#include "velkira/src/ui/layout/velkira_screen_context_x.h"

#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_screen.h"

namespace {

using P = VelkiraDeviceProfile;

bool manualMode() {
  return VelkiraDeviceProfileManager::shared().mode() == VelkiraDeviceProfileMode::manual;
}

}  // namespace

// Describes the real window even when a manual profile is in force.
std::shared_ptr<const VelkiraScreenInfo> VelkiraScreenContextX::screenInfo(
    const VelkiraScreenMetrics& window) {
  return VelkiraScreen::updateFromContext(window);
}

VelkiraDeviceProfile VelkiraScreenContextX::deviceProfile(const VelkiraScreenMetrics& window) {
  return VelkiraDeviceProfileManager::shared().resolveActiveProfile(window);
}

VelkiraDeviceProfileConfig VelkiraScreenContextX::deviceConfig(const VelkiraScreenMetrics& window) {
  return VelkiraDeviceProfileManager::shared().resolveActiveConfig(window);
}

bool VelkiraScreenContextX::isPhone(const VelkiraScreenMetrics& window) {
  P p = deviceProfile(window);
  return p == P::phoneLowResPortrait || p == P::phoneLowResLandscape ||
         p == P::phoneHighResPortrait || p == P::phoneHighResLandscape;
}

bool VelkiraScreenContextX::isTablet(const VelkiraScreenMetrics& window) {
  P p = deviceProfile(window);
  return p == P::tabletPortrait || p == P::tabletLandscape;
}

bool VelkiraScreenContextX::isTabletPortrait(const VelkiraScreenMetrics& window) {
  return deviceProfile(window) == P::tabletPortrait;
}

bool VelkiraScreenContextX::isDesktop(const VelkiraScreenMetrics& window) {
  P p = deviceProfile(window);
  return p == P::desktopPortrait || p == P::desktopLandscape || p == P::largeDesktopLandscape;
}

bool VelkiraScreenContextX::isDesktopPortrait(const VelkiraScreenMetrics& window) {
  return deviceProfile(window) == P::desktopPortrait;
}

bool VelkiraScreenContextX::isLargeDesktopLandscape(const VelkiraScreenMetrics& window) {
  return deviceProfile(window) == P::largeDesktopLandscape;
}

bool VelkiraScreenContextX::isCompact(const VelkiraScreenMetrics& window) {
  // With manual mode on but no profile chosen, isPhone falls back to the classification.
  if (manualMode()) return isPhone(window);
  // Goes by width alone, so it can disagree with isPhone: 599 by 1200 is compact, yet its diagonal
  // of about 8.4 inches makes it a tablet when no configured definition decides otherwise.
  return screenInfo(window)->windowClass() == VelkiraWindowClass::compact;
}

bool VelkiraScreenContextX::allowPinning(const VelkiraScreenMetrics& window) {
  bool token = deviceConfig(window).allowPinning;
  if (manualMode()) return token;
  // Both sides count: 800 by 440 fails on the height even when the token allows pinning.
  return token && window.width >= 600 && window.height >= 450;
}
