#include "velkira/src/core/velkira.h"

#include <memory>
#include <utility>
#include <vector>

#include "velkira/src/auth/velkira_auth.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/i18n/velkira_i18n.h"
#include "velkira/src/modules/velkira_module_registry.h"
#include "velkira/src/notifications/drivers/velkira_native_notification_driver.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/storage/velkira_storage.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_orientation_manager.h"
#include "velkira/src/ui/theme/velkira_theme_data.h"
#include "velkira/src/ui/theme/velkira_theme_manager.h"

namespace {

Velkira::StepListener& stepListener() {
  static Velkira::StepListener listener;
  return listener;
}

void starting(VelkiraStartupStep step) {
  if (const auto& listener = stepListener()) listener(step);
}

}  // namespace

const char* nameOf(VelkiraStartupStep step) {
  switch (step) {
    case VelkiraStartupStep::loadConfiguration:
      return "loadConfiguration";
    case VelkiraStartupStep::storeConfiguration:
      return "storeConfiguration";
    case VelkiraStartupStep::moduleRegistry:
      return "moduleRegistry";
    case VelkiraStartupStep::configuredThemes:
      return "configuredThemes";
    case VelkiraStartupStep::deviceProfileDefaults:
      return "deviceProfileDefaults";
    case VelkiraStartupStep::initialLocale:
      return "initialLocale";
    case VelkiraStartupStep::orientation:
      return "orientation";
    case VelkiraStartupStep::settingsStore:
      return "settingsStore";
    case VelkiraStartupStep::localUser:
      return "localUser";
    case VelkiraStartupStep::storedDeviceProfiles:
      return "storedDeviceProfiles";
    case VelkiraStartupStep::notifications:
      return "notifications";
  }
  return "?";
}

bool Velkira::isInitialized() {
  return VelkiraFrameworkLink::isInitialized();
}

const VelkiraConfig& Velkira::config() {
  return VelkiraFrameworkLink::config();
}

platform::Task<void> Velkira::init(std::string assetDirectory) {
  using Step = VelkiraStartupStep;

  starting(Step::loadConfiguration);
  VelkiraConfig loaded = co_await VelkiraConfig::loadFromAsset(std::move(assetDirectory));

  starting(Step::storeConfiguration);
  auto stored = std::make_shared<const VelkiraConfig>(std::move(loaded));
  VelkiraFrameworkLink::publish(stored);
  const VelkiraConfig& cfg = *stored;

  starting(Step::moduleRegistry);
  co_await VelkiraModuleRegistry::initialize();

  starting(Step::configuredThemes);
  const auto definitions = cfg.ui().theme.themes;
  if (!definitions.empty()) {
    std::vector<VelkiraThemeData> themes;
    themes.reserve(definitions.size());
    for (const auto& definition : definitions) themes.push_back(toThemeData(definition));
    VelkiraThemeManager::registerConfiguredThemes(std::move(themes));
  }

  starting(Step::deviceProfileDefaults);
  VelkiraDeviceProfileManager::shared().registerBaseDefaults(cfg.deviceProfiles);

  starting(Step::initialLocale);
  VelkiraI18n::resolveInitialLocale(cfg.i18n.defaultLocale, cfg.i18n.supportedLocales);

  // Its read of the stored orientation is the settings store's first read, so the
  // settings table is loaded here; the next step then finds it loaded.
  starting(Step::orientation);
  co_await VelkiraOrientationManager::init(cfg.display.defaultOrientation);

  starting(Step::settingsStore);
  co_await VelkiraStorage::ensureInitialized();

  starting(Step::localUser);
  co_await VelkiraAuth::initialize();

  starting(Step::storedDeviceProfiles);
  co_await VelkiraDeviceProfileManager::shared().loadFromStorage();

  starting(Step::notifications);
  const auto& section = cfg.systemNotifications;
  if (section.enabled) {
    std::shared_ptr<VelkiraNotificationDriver> driver;
    if (section.appUserModelId && section.guid) {
      driver = std::make_shared<VelkiraNativeNotificationDriver>(
          cfg.appName, section.appUserModelId, section.guid);
    }
    co_await VelkiraSystemNotifications::initialize(std::move(driver), section.channels);
  }
}

platform::Task<void> Velkira::initWithJson() {
  return init();
}

void Velkira::setStepListenerForTesting(StepListener listener) {
  stepListener() = std::move(listener);
}
