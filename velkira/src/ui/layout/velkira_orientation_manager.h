#pragma once
// The orientation mode the application asks the platform for, applied once at
// start-up from the stored setting or the configured default. A desktop window
// has no orientation to lock, so the request is only recorded.
#include <string_view>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/notifier.h"
#include "velkira/src/config/velkira_orientation_mode.h"

// The orientations a request may allow.
enum class VelkiraDeviceOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

// "portrait" and "landscape" in any case; anything else is auto.
VelkiraOrientationMode orientationModeFromString(std::string_view text);

class VelkiraOrientationManager {
 public:
  static constexpr const char* kModeKey = "velkira_screen_orientation_mode";

  static VelkiraOrientationMode currentMode();
  // Auto at first; nothing in the application listens.
  static platform::state::StateNotifier<VelkiraOrientationMode>& notifier();

  // Reads the stored mode (a missing, non-text or unreadable value gives
  // defaultMode), publishes it and applies it. Never fails.
  static platform::Task<void> init(VelkiraOrientationMode defaultMode);

  // Asks for the orientations the mode allows.
  static platform::Task<void> applySystemOrientation(VelkiraOrientationMode mode);
  // What the last request asked for; empty before the first.
  static const std::vector<VelkiraDeviceOrientation>& requestedOrientations();
};
