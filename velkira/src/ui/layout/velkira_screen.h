#pragma once
// The framework's published view of the last classification. Nothing in the
// application listens; the notifiers are there for screens that want to.
#include <memory>

#include "platform/state/notifier.h"
#include "velkira/src/ui/layout/velkira_device_fantasy.h"
#include "velkira/src/ui/layout/velkira_screen_info.h"

class VelkiraScreen {
 public:
  using InfoNotifier = platform::state::StateNotifier<std::shared_ptr<const VelkiraScreenInfo>>;
  using FantasyNotifier = platform::state::StateNotifier<VelkiraDeviceFantasy>;

  // The latest info; empty until the first classification. Set on every update
  // (a new object each time, so its listeners hear of every classification).
  static InfoNotifier& infoNotifier();
  // The latest fantasy device, pocketHandheld at first; set only when it changes.
  static FantasyNotifier& fantasyDeviceNotifier();

  // Classifies the window and publishes the result.
  static std::shared_ptr<const VelkiraScreenInfo> updateFromContext(
      const VelkiraScreenMetrics& metrics);
};
