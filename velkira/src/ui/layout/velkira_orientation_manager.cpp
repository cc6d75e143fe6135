/*
 * Turns a stored or default mode into a list of allowed orientations, kept with the mode in one
 * process-wide state. init sets the mode first, then the notifier, then the list, so the list is
 * the last to change.
 */
#include "velkira/src/ui/layout/velkira_orientation_manager.h"

#include <cctype>
#include <optional>
#include <string>

#include "platform/core/debug.h"
#include "velkira/src/storage/velkira_storage.h"

namespace {

struct State {
  VelkiraOrientationMode mode = VelkiraOrientationMode::autoMode;
  std::vector<VelkiraDeviceOrientation> requested;
};

State& state() {
  // Built at first use, so it is ready even for callers that run during static initialisation.
  static State s;
  return s;
}

}  // namespace

VelkiraOrientationMode orientationModeFromString(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "portrait") return VelkiraOrientationMode::portrait;
  if (lower == "landscape") return VelkiraOrientationMode::landscape;
  return VelkiraOrientationMode::autoMode;
}

VelkiraOrientationMode VelkiraOrientationManager::currentMode() {
  return state().mode;
}

platform::state::StateNotifier<VelkiraOrientationMode>& VelkiraOrientationManager::notifier() {
  static platform::state::StateNotifier<VelkiraOrientationMode> n(VelkiraOrientationMode::autoMode);
  return n;
}

platform::Task<void> VelkiraOrientationManager::init(VelkiraOrientationMode defaultMode) {
  VelkiraOrientationMode mode = defaultMode;
  try {
    std::optional<std::string> stored = co_await VelkiraStorage::get<std::string>(kModeKey);
    // A stored text that names no mode gives auto here, not defaultMode.
    if (stored) mode = orientationModeFromString(*stored);
  } catch (...) {
    platform::debugPrint("VelkiraOrientationManager init error: the stored mode could not be read");
    mode = defaultMode;
  }
  state().mode = mode;
  notifier().set(mode);
  co_await applySystemOrientation(mode);
}

// Replaces only the list: called directly, it leaves currentMode and the notifier as they were.
platform::Task<void> VelkiraOrientationManager::applySystemOrientation(
    VelkiraOrientationMode mode) {
  using O = VelkiraDeviceOrientation;
  switch (mode) {
    case VelkiraOrientationMode::portrait:
      state().requested = {O::portraitUp, O::portraitDown};
      break;
    case VelkiraOrientationMode::landscape:
      state().requested = {O::landscapeLeft, O::landscapeRight};
      break;
    case VelkiraOrientationMode::autoMode:
      state().requested = {O::portraitUp, O::portraitDown, O::landscapeLeft, O::landscapeRight};
      break;
  }
  // Makes the function a coroutine, although it awaits nothing.
  co_return;
}

// Refers to the live list, whose contents change with the next request.
const std::vector<VelkiraDeviceOrientation>& VelkiraOrientationManager::requestedOrientations() {
  return state().requested;
}
