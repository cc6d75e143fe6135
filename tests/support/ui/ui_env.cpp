#include "tests/support/ui/ui_env.h"
#include "tests/support/test_paths.h"

#include <gtkmm.h>

#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/theme/velkira_fonts.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/theme/velkira_theme.h"
#include "velkira/src/ui/theme/velkira_theme_provider.h"
#include "velkira/src/ui/widgets/velkira_logo.h"

namespace testing_support {

namespace {

const std::string kBundleDir = testing_support::bundleDir();

bool startGtk() {
  // Fonts first: a font map made before the registration would not see them.
  VelkiraFonts::registerAppFonts(kBundleDir + "/data/app_assets/assets/fonts");
  Gtk::Main::init_gtkmm_internals();
  if (!gtk_init_check(nullptr, nullptr)) return false;
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_enable_animations() = false;
  // Tooltips and the cursor blink would otherwise add timers to every test.
  g_object_set(settings->gobj(), "gtk-cursor-blink", FALSE, nullptr);
  VelkiraLogo::setAssetDirectory(kBundleDir + "/data/app_assets");
  return true;
}

}  // namespace

bool ensureGtk() {
  static const bool ok = [] {
    Gtk::Main::init_gtkmm_internals();
    return gtk_init_check(nullptr, nullptr) != 0;
  }();
  return ok;
}

bool ensureUi() {
  static const bool ok = startGtk();
  if (!ok) return false;
  VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(VelkiraConfig::defaults()));
  auto& profiles = VelkiraDeviceProfileManager::shared();
  profiles.resetForTesting();
  profiles.registerBaseDefaults(VelkiraConfig::defaults().deviceProfiles);
  VelkiraHapticX::resetCounts();
  applyTestTheme();
  return true;
}

void useDeviceDefinitions(const VelkiraJson& devices) {
  VelkiraJson document = VelkiraConfig::defaults().toJson();
  document["devices"] = devices;
  auto config = std::make_shared<VelkiraConfig>(VelkiraConfig::fromJson(document));
  VelkiraFrameworkLink::publish(config);
  auto& profiles = VelkiraDeviceProfileManager::shared();
  profiles.resetForTesting();
  profiles.registerBaseDefaults(config->deviceProfiles);
}

const VelkiraMaterialTheme& testTheme() {
  // The application's seed (primary) and accent.
  static const VelkiraMaterialTheme theme = [] {
    VelkiraMaterialTheme t =
        VelkiraTheme::build(VelkiraBrightness::light, 0xFF3C80B4, VelkiraColor(0xFF65A6D4));
    // In the application's family, as the program's theme draws.
    const std::string family = VelkiraFonts::kUiFamily;
    t.textTheme = t.textTheme.withFontFamily(family);
    for (VelkiraTextStyle* s :
         {&t.appBar.titleTextStyle, &t.navigationBar.selectedLabelStyle,
          &t.navigationBar.unselectedLabelStyle, &t.snackBar.contentTextStyle}) {
      s->fontFamily = family;
    }
    return t;
  }();
  return theme;
}

void applyTestTheme(double fontScale) {
  VelkiraThemeProvider::apply(testTheme(), fontScale);
}

}  // namespace testing_support
