#include "velkira/src/config/velkira_ui_config.h"

using namespace velkira_config;

namespace {

// Reads the sub-section under the first of keys over fallback, naming the key that
// was found in any error.
template <typename Section>
Section read(const VelkiraJson& json, Keys keys, const Section& fallback) {
  auto found = firstValue(json, keys);
  const VelkiraJson& section = sectionOf(json, keys);
  return inSection(found ? found.key : *keys.begin(),
                   [&] { return Section::fromJson(section, fallback); });
}

}  // namespace

VelkiraUiConfig VelkiraUiConfig::fromJson(const VelkiraJson& json,
                                          const VelkiraUiConfig& fallback) {
  VelkiraUiConfig u;
  u.theme = read(json, {"theme"}, fallback.theme);
  u.headerBar = read(json, {"headerBar", "header"}, fallback.headerBar);
  u.footerBar = read(json, {"footerBar", "footer"}, fallback.footerBar);
  u.sideActionBar = read(json, {"sideActionBar", "sideBar"}, fallback.sideActionBar);
  u.workspace = read(json, {"workspace"}, fallback.workspace);
  u.sideSheet = read(json, {"sideSheet", "sideScreen"}, fallback.sideSheet);
  u.splashScreen = read(json, {"splashScreen"}, fallback.splashScreen);
  u.profileScreen = read(json, {"profileScreen", "profile"}, fallback.profileScreen);
  u.notifications = read(json, {"notifications"}, fallback.notifications);
  return u;
}

VelkiraJson VelkiraUiConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["theme"] = theme.toJson();
  j["headerBar"] = headerBar.toJson();
  j["footerBar"] = footerBar.toJson();
  j["sideActionBar"] = sideActionBar.toJson();
  j["workspace"] = workspace.toJson();
  j["sideSheet"] = sideSheet.toJson();
  j["splashScreen"] = splashScreen.toJson();
  j["profileScreen"] = profileScreen.toJson();
  j["notifications"] = notifications.toJson();
  return j;
}
