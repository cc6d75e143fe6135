#pragma once
// Velkira: the framework's facade. init runs the framework's start-up in a fixed
// order and stores the configuration that everything else reads.
//
// The start-up is not forgiving: no step is guarded, so the first error ends it
// and reaches the caller. An error after the configuration was stored leaves the
// framework initialised with it.
//
// The start-up configures the look (themes, device profiles, orientation), so this
// facade is built on top of the visual layer (target velkira_facade). Framework
// code below it reads the same state through VelkiraFrameworkLink.
#include <functional>
#include <string>

#include "platform/async/task.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/velkira_framework_link.h"

// The steps of Velkira::init, in their order.
enum class VelkiraStartupStep {
  loadConfiguration,
  storeConfiguration,
  moduleRegistry,
  configuredThemes,
  deviceProfileDefaults,
  initialLocale,
  orientation,
  settingsStore,
  localUser,
  storedDeviceProfiles,
  notifications,
};

const char* nameOf(VelkiraStartupStep step);

class Velkira {
 public:
  // The message of the state error config() raises before init.
  static constexpr const char* kNotInitializedMessage =
      VelkiraFrameworkLink::kNotInitializedMessage;

  // Whether init has stored a configuration.
  static bool isInitialized();
  // The stored configuration; std::logic_error(kNotInitializedMessage) when there
  // is none. The reference holds for the rest of the run (a second init replaces it).
  static const VelkiraConfig& config();

  // The start-up sequence. The configuration is the built-in document with the
  // asset "assets/config/tavrin_config.json" of assetDirectory merged over it.
  static platform::Task<void> init(
      std::string assetDirectory = VelkiraConfig::defaultAssetDirectory());
  // What the application's entry awaits: init, nothing more.
  static platform::Task<void> initWithJson();

  // Called right before each step starts; for tests that watch the sequence.
  using StepListener = std::function<void(VelkiraStartupStep)>;
  static void setStepListenerForTesting(StepListener listener);
};
