#pragma once
// VelkiraConfig: the framework's configuration, one immutable value read at
// start-up from the built-in document with the application's asset merged over it.
//
// Reading is strict: a value of the wrong JSON type anywhere raises a
// VelkiraConfigError naming the key, and start-up stops. Loading is forgiving: an
// asset that is missing, unreadable, not JSON or not an object is ignored.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/async/task.h"
#include "velkira/src/auth/velkira_auth_config.h"
#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_app_branding.h"
#include "velkira/src/config/velkira_app_config.h"
#include "velkira/src/config/velkira_connectivity_config.h"
#include "velkira/src/config/velkira_debug_config.h"
#include "velkira/src/config/velkira_device_definition.h"
#include "velkira/src/config/velkira_device_profile.h"
#include "velkira/src/config/velkira_device_profile_config.h"
#include "velkira/src/config/velkira_display_config.h"
#include "velkira/src/config/velkira_header_config.h"
#include "velkira/src/config/velkira_modules_config.h"
#include "velkira/src/config/velkira_preset_definition.h"
#include "velkira/src/config/velkira_profile_config.h"
#include "velkira/src/config/velkira_storage_config.h"
#include "velkira/src/config/velkira_theme_config.h"
#include "velkira/src/config/velkira_ui_config.h"
#include "velkira/src/i18n/velkira_i18n_config.h"
#include "velkira/src/notifications/velkira_system_notifications_config.h"

class VelkiraConfig {
 public:
  // Preset name to value, in document order.
  template <typename T>
  using Named = std::vector<std::pair<std::string, T>>;

  // The asset read by loadFromAsset, relative to the asset bundle's directory.
  static constexpr const char* kAssetKey = "assets/config/tavrin_config.json";

  std::string appName;
  VelkiraAppBranding branding;
  VelkiraHeaderConfig header;
  VelkiraAuthConfig auth;
  VelkiraStorageConfig storage;
  VelkiraI18nConfig i18n;
  VelkiraConnectivityConfig connectivity;
  VelkiraDebugConfig debug;
  VelkiraThemeConfig theme;
  VelkiraProfileConfig profile;
  VelkiraDisplayConfig display;
  VelkiraModulesConfig modules;
  VelkiraSystemNotificationsConfig systemNotifications;
  std::vector<VelkiraDeviceDefinition> devices;
  std::map<VelkiraDeviceProfile, VelkiraDeviceProfileConfig> deviceProfiles;
  Named<VelkiraPresetDefinition> presets;
  Named<VelkiraStorageConfig> compiledStoragePresets;

  // The ui and app sections: the ones read, or (in the fallback, which has none)
  // built from theme, header, profile and the branding.
  VelkiraUiConfig ui() const;
  VelkiraAppConfig app() const;
  bool hasUi() const { return ui_.has_value(); }
  bool hasApp() const { return app_.has_value(); }

  // The built-in document parsed over the fallback; a fresh parse on every call.
  static VelkiraConfig defaults();
  // The compiled constant behind the built-in document.
  static const VelkiraConfig& fallback();
  // The built-in document with the asset kAssetKey under assetDirectory merged over
  // it, parsed over defaults(). A wrongly typed value fails the task.
  static platform::Task<VelkiraConfig> loadFromAsset(
      std::string assetDirectory = defaultAssetDirectory());
  static std::string defaultAssetDirectory();

  // Reads a document over fallback (defaults() when none is given).
  static VelkiraConfig fromJson(const VelkiraJson& document);
  static VelkiraConfig fromJson(const VelkiraJson& document, const VelkiraConfig& fallback);
  // The canonical document. It holds the storage engines' secrets: never log it.
  VelkiraJson toJson() const;

  static VelkiraJson deepMerge(const VelkiraJson& base, const VelkiraJson& override);
  static Named<VelkiraStorageConfig> precompileStoragePresets(
      const VelkiraStorageConfig& storage, const Named<VelkiraPresetDefinition>& presets);
  // The storage section, whatever the name (the data layer passes an entity's type name).
  const VelkiraStorageConfig& getStorageConfigForPresets(const std::string& name) const;

  std::optional<VelkiraDeviceDefinition> matchDevice(bool portrait, double devicePixelRatio,
                                                     double inches, double shortestSide) const;

 private:
  std::optional<VelkiraUiConfig> ui_;
  std::optional<VelkiraAppConfig> app_;
};
