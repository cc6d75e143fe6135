/*
 * Classifies a window on each call and publishes the result through two process-wide notifiers,
 * each created at first use.
 */
#include "velkira/src/ui/layout/velkira_screen.h"

VelkiraScreen::InfoNotifier& VelkiraScreen::infoNotifier() {
  static InfoNotifier notifier(nullptr);
  return notifier;
}

VelkiraScreen::FantasyNotifier& VelkiraScreen::fantasyDeviceNotifier() {
  static FantasyNotifier notifier(VelkiraDeviceFantasy::pocketHandheld);
  return notifier;
}

std::shared_ptr<const VelkiraScreenInfo> VelkiraScreen::updateFromContext(
    const VelkiraScreenMetrics& metrics) {
  auto info = VelkiraScreenInfo::fromContext(metrics);
  // Set before the fantasy device, so the info is already current when that one changes.
  infoNotifier().set(info);
  if (fantasyDeviceNotifier().state() != info->fantasyDevice()) {
    fantasyDeviceNotifier().set(info->fantasyDevice());
  }
  return info;
}
