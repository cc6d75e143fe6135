#include "src/features/shell/widgets/tavrin_connect_app.h"

#include "src/features/shell/widgets/tavrin_theme.h"
#include "velkira/src/i18n/velkira_i18n.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"
#include "velkira/src/ui/theme/velkira_theme_provider.h"

namespace tavrin {

TavrinConnectApp::TavrinConnectApp(VelkiraSplashScreen::NextBuilder shellBuilder)
    : splash_(std::move(shellBuilder), kSplashMinMs) {
  get_style_context()->add_class("tavrin-connect-app");
  get_style_context()->add_class("velkira-scaffold");
  add(splash_);
  splash_.show();
  subscriptions_.add(
      VelkiraDeviceProfileManager::shared().addListener([this] { applyTheme(true); }));
  subscriptions_.add(VelkiraI18n::localeNotifier().addListener(
      [this](const std::string&, const std::string&) { applyTheme(true); }));
  // Before the first frame: the splash is drawn in the program's look at once.
  applyTheme(true);
}

void TavrinConnectApp::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  // Crossing into another device class can change the text scale.
  applyTheme(false);
}

void TavrinConnectApp::applyTheme(bool force) {
  const double scale = VelkiraScreenContextX::deviceConfig(VelkiraMediaQuery::of(*this)).fontScale;
  if (!force && scale == fontScale_) return;
  fontScale_ = scale;
  VelkiraThemeProvider::apply(tavrinAppTheme(), scale);
}

}  // namespace tavrin
