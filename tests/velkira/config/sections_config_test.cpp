// The section readers and writers: alternative keys, whole numbers, enumeration
// names, the keys that never raise, and the sections owned by auth, i18n and
// notifications.
#include <gtest/gtest.h>

#include "velkira/src/config/velkira_config.h"

namespace {

// Reads a document over the compiled fallback, so that each case sees only its keys.
VelkiraConfig read(const char* text) {
  // The fallback fills in the keys that the text leaves out. The caller gets a full configuration
  // by value, so nothing read in one case carries over into the next.
  return VelkiraConfig::fromJson(VelkiraJson::parse(text), VelkiraConfig::fallback());
}

// A null counts as absent, so the reader goes on to the next spelling: with maxVisibleIcons null
// and maxVisibleActionIcons 3, maxVisibleActions has to be 3.
TEST(SectionsConfigTest, AlternativeKeysAndNull) {
  struct Case {
    const char* json;
    // Every lambda has a type of its own, and std::function lets them share one array. Their auto&
    // parameter is deduced as const VelkiraConfig.
    std::function<void(const VelkiraConfig&)> check;
  };
  const Case cases[] = {
      {R"({"ui": {"header": {"showBrand": true}}})",
       [](auto& c) { EXPECT_TRUE(c.header.showBrand); }},
      {R"({"ui": {"headerBar": {"showBrand": null, "brand": true}}})",
       [](auto& c) { EXPECT_TRUE(c.header.showBrand); }},
      {R"({"ui": {"headerBar": {"maxVisibleIcons": null, "maxVisibleActionIcons": 3}}})",
       [](auto& c) { EXPECT_EQ(c.header.maxVisibleActions, 3); }},
      {R"({"ui": {"headerBar": {"alwaysShowDrawerOnLargeDesktop": true, "useVerticalDotsOnTouch": true}}})",
       [](auto& c) {
         // Both settings arrive under names that differ from the fields they fill.
         EXPECT_TRUE(c.header.hideMenuButtonOnLargeDesktop);
         EXPECT_TRUE(c.header.useMoreVertOnTouch);
         // The writer keeps to one spelling whichever was read: useVerticalDotsOnTouch goes in and
         // useMoreVertOnTouch comes out.
         EXPECT_EQ(c.header.toJson()["useMoreVertOnTouch"], true);
       }},
      {R"({"ui": {"footer": {"barForegroundColor": "#fff"}, "sideBar": {"isCompact": false},
                  "sideScreen": {"barrierOpacity": 0.5}, "profile": {"allowSignOut": false}}})",
       [](auto& c) {
         // In this row the section names vary as well as the keys: footer fills footerBar, sideBar
         // fills sideActionBar and sideScreen fills sideSheet.
         EXPECT_EQ(c.ui().footerBar.foregroundColor, "#fff");
         EXPECT_FALSE(c.ui().sideActionBar.isCompact);
         EXPECT_DOUBLE_EQ(c.ui().sideSheet.barrierOpacity, 0.5);
         EXPECT_FALSE(c.profile.allowSignOut);
       }},
      {R"({"app": {"appName": "X", "versionText": "2", "build": 7, "env": "dev", "appId": "id1", "frameworkVersion": "9",
                   "branding": {"logoDark": "d.png", "brandLight": "b.png"}}})",
       [](auto& c) {
         EXPECT_EQ(c.appName, "X");
         // The rest of the app section is gathered by app(), while appName and branding are read
         // straight from the configuration.
         auto app = c.app();
         EXPECT_EQ(app.version, "2");
         EXPECT_EQ(app.buildNumber, 7);
         EXPECT_EQ(app.environment, "dev");
         EXPECT_EQ(app.velkiraVersion, "9");
         EXPECT_EQ(app.toJson()["id"], "id1");
         EXPECT_EQ(c.branding.logoAssetDark, "d.png");
         EXPECT_EQ(c.branding.brandAssetLight, "b.png");
       }},
      {R"({"workspace": {"x": 1}, "ui": {"workspace": {"paneHeaderHeight": 40, "workspaceBackground": 12}}})",
       [](auto& c) {
         // The workspace object at the top level must not hide the one under ui, from which the
         // height of 40 comes.
         EXPECT_EQ(c.ui().workspace.headerHeight, 40.0);
         // A colour given as a number is turned into its text, 12 into "12". Not every text key is
         // so lenient: a number as the branding tagline is a type error in the next test.
         EXPECT_EQ(c.ui().workspace.backgroundColor, "12");
       }},
      {R"({"ui": {"workspace": {"backgroundColor": null, "workspaceBackgroundColor": "#123"}}})",
       [](auto& c) { EXPECT_EQ(c.ui().workspace.backgroundColor, "#123"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The configuration is a temporary that lives until check returns, so a lambda may look at it
    // but must not keep a reference to it.
    c.check(read(c.json));
  }
}

// Covers which numbers an integer key takes, then which values are refused and the path that the
// error reports.
TEST(SectionsConfigTest, NumbersAndIntegers) {
  EXPECT_DOUBLE_EQ(read(R"({"ui": {"headerBar": {"defaultHeight": 60}}})").header.defaultHeight,
                   60.0);
  // JSON reads 3.0 as a floating-point number. It is accepted because it has no fraction, whereas
  // 2.5 under the same key is an error below.
  EXPECT_EQ(
      read(R"({"ui": {"footerBar": {"maxVisibleItems": 3.0}}})").ui().footerBar.maxVisibleItems, 3);
  // The exponent makes 1e3 floating point too, though it has no decimal point; it has to come out
  // as the integer 1000.
  EXPECT_EQ(
      read(R"({"ui": {"splashScreen": {"fadeDurationMs": 1e3}}})").ui().splashScreen.fadeDurationMs,
      1000);
  struct Case {
    const char* json;
    const char* path;
  };
  // The expected path repeats the keys as the document spells them, so the row with "header"
  // expects ui.header.icon and not ui.headerBar.icon. The value 1e30 is whole but far beyond a
  // 64-bit integer, which ends near 9.2e18. A number under defaultAlignment is an error here even
  // though a good "alignment" follows. In the last row the root itself is no object, which leaves
  // the path empty.
  const Case errors[] = {
      {R"({"ui": {"footerBar": {"maxVisibleItems": 2.5}}})", "ui.footerBar.maxVisibleItems"},
      {R"({"ui": {"headerBar": {"defaultHeight": "56"}}})", "ui.headerBar.defaultHeight"},
      {R"({"ui": {"header": {"icon": "yes"}}})", "ui.header.icon"},
      {R"({"ui": {"notifications": {"defaultDurationMs": 1e30}}})",
       "ui.notifications.defaultDurationMs"},
      {R"({"ui": {"sideActionBar": {"collapsible": {"handleOpacity": "0.6"}}}})",
       "ui.sideActionBar.collapsible.handleOpacity"},
      {R"({"ui": {"sideActionBar": {"collapsible": 1}}})", "ui.sideActionBar.collapsible"},
      {R"({"app": {"branding": {"tagline": 3}}})", "app.branding.tagline"},
      {R"({"app": {"buildNumber": 1.5}})", "app.buildNumber"},
      {R"({"display": {"showScreenDiagnostics": 0}})", "display.showScreenDiagnostics"},
      {R"({"debug": []})", "debug"},
      {R"({"connectivity": {"enableBluetoothP2P": "false"}})", "connectivity.enableBluetoothP2P"},
      {R"({"ui": {"headerBar": {"avatarShape": 3}}})", "ui.headerBar.avatarShape"},
      {R"({"ui": {"sideActionBar": {"defaultAlignment": 3, "alignment": "top"}}})",
       "ui.sideActionBar.defaultAlignment"},
      {"[1]", ""},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.json);
    try {
      read(c.json);
      // Without this, a document that is wrongly accepted would pass unnoticed, as the checks sit
      // in the catch block. It records the failure and lets the remaining rows run.
      ADD_FAILURE() << "no error";
    } catch (const VelkiraConfigError& e) {
      EXPECT_EQ(e.kind(), VelkiraConfigError::Kind::type);
      EXPECT_EQ(e.path(), c.path);
    }
  }
}

// Enumeration names are matched without regard to case, and a name that is not known gives a
// default instead of an error. The groups below repeat this for shapes, side bars, handles and
// display modes.
TEST(SectionsConfigTest, EnumerationNames) {
  struct Shape {
    const char* json;
    VelkiraAvatarShape expected;
  };
  // Spaces around the name are dropped as well, so "  CIRCLE " gives circular, and profileShape is
  // a second key for the same field. The name "hexagon" stands for no shape and ends as m3.
  const Shape shapes[] = {
      {R"({"ui": {"headerBar": {"avatarShape": "  CIRCLE "}}})", VelkiraAvatarShape::circular},
      {R"({"ui": {"headerBar": {"profileShape": "Circular"}}})", VelkiraAvatarShape::circular},
      {R"({"ui": {"headerBar": {"avatarShape": "squircle"}}})", VelkiraAvatarShape::m3},
      {R"({"ui": {"headerBar": {"avatarShape": "hexagon"}}})", VelkiraAvatarShape::m3},
  };
  for (const auto& c : shapes) EXPECT_EQ(read(c.json).header.avatarShape, c.expected) << c.json;
  EXPECT_EQ(read(R"({"ui": {"profile": {"avatarShape": "circle"}}})").profile.avatarShape,
            VelkiraAvatarShape::circular);
  // With no name at all the second argument comes back. It is circular here because m3 is what an
  // unknown name gave above.
  EXPECT_EQ(avatarShapeFromString(std::nullopt, VelkiraAvatarShape::circular),
            VelkiraAvatarShape::circular);

  struct Bar {
    const char* json;
    VelkiraSideBarPosition position;
    VelkiraSideBarAlignment alignment;
  };
  // Underscores do not count either: "Space_Between" and "SpaceBetween" are the same alignment. A
  // null defaultAlignment hands over to "alignment". Unknown names and bare numbers end as right
  // and center without raising.
  const Bar bars[] = {
      {R"({"defaultAlignment": "Space_Between"})", VelkiraSideBarPosition::right,
       VelkiraSideBarAlignment::spaceBetween},
      {R"({"alignment": "SpaceBetween", "defaultPosition": 4})", VelkiraSideBarPosition::right,
       VelkiraSideBarAlignment::spaceBetween},
      {R"({"defaultAlignment": null, "alignment": "bottom", "defaultPosition": "LEFT"})",
       VelkiraSideBarPosition::left, VelkiraSideBarAlignment::bottom},
      {R"({"defaultAlignment": "diagonal", "defaultPosition": "up"})",
       VelkiraSideBarPosition::right, VelkiraSideBarAlignment::center},
      {R"({"defaultAlignment": 5})", VelkiraSideBarPosition::right,
       VelkiraSideBarAlignment::center},
  };
  for (const auto& c : bars) {
    SCOPED_TRACE(c.json);
    // The text is the side bar section itself, with no "ui" around it, and the fallback is a
    // default-built configuration.
    auto bar = VelkiraSideActionBarConfig::fromJson(VelkiraJson::parse(c.json), {});
    EXPECT_EQ(bar.defaultPosition, c.position);
    EXPECT_EQ(bar.defaultAlignment, c.alignment);
  }
  // Writing brings the name back to camel case, so a document read and written again may change
  // its spelling but not its meaning.
  EXPECT_EQ(VelkiraSideActionBarConfig::fromJson(
                VelkiraJson::parse(R"({"defaultAlignment": "space_between"})"), {})
                .toJson()["defaultAlignment"],
            "spaceBetween");

  struct Handle {
    const char* json;
    std::optional<VelkiraSideBarPosition> expected;
  };
  // An empty optional is the automatic position. An explicit null asks for it, while a missing key
  // keeps the fallback's right, so null and absent differ here, unlike in the alternative keys
  // above. An unknown name or a number gives right.
  const Handle handles[] = {
      {R"({"position": "auto"})", std::nullopt},
      {R"({"position": ""})", std::nullopt},
      {R"({"position": null})", std::nullopt},
      {R"({"position": "Left"})", VelkiraSideBarPosition::left},
      {R"({"position": "middle"})", VelkiraSideBarPosition::right},
      {R"({"position": 3})", VelkiraSideBarPosition::right},
      {R"({})", VelkiraSideBarPosition::right},
  };
  for (const auto& c : handles) {
    SCOPED_TRACE(c.json);
    auto handle = VelkiraSideActionBarCollapsibleConfig::fromJson(VelkiraJson::parse(c.json), {});
    EXPECT_EQ(handle.position, c.expected);
    // The automatic position is written by leaving the key out, not as null or "auto".
    EXPECT_EQ(handle.toJson().contains("position"), c.expected.has_value());
  }

  struct Display {
    const char* json;
    VelkiraOrientationMode orientation;
    VelkiraDeviceProfileMode mode;
  };
  // Case is ignored here too; an unknown orientation and a number as the profile mode both end as
  // autoMode.
  const Display displays[] = {
      {R"({"defaultOrientation": "LANDSCAPE", "defaultProfileMode": "Manual"})",
       VelkiraOrientationMode::landscape, VelkiraDeviceProfileMode::manual},
      {R"({"defaultOrientation": "sideways", "defaultProfileMode": 1})",
       VelkiraOrientationMode::autoMode, VelkiraDeviceProfileMode::autoMode},
  };
  for (const auto& c : displays) {
    auto display = VelkiraDisplayConfig::fromJson(VelkiraJson::parse(c.json), {});
    EXPECT_EQ(display.defaultOrientation, c.orientation) << c.json;
    EXPECT_EQ(display.defaultProfileMode, c.mode) << c.json;
  }
  // The enumerator is autoMode because auto is a C++ keyword, yet the document must say "auto".
  EXPECT_EQ(VelkiraDisplayConfig().toJson()["defaultOrientation"], "auto");
}

TEST(SectionsConfigTest, ListsModulesAndBranding) {
  auto profile =
      read(
          R"({"ui": {"profileScreen": {"defaultAvatarEmojis": ["a", 1], "defaultAvatarPhotos": "x"}}})")
          .profile;
  // List items that are not texts are converted, so 1 becomes "1".
  EXPECT_EQ(profile.defaultAvatarEmojis, (std::vector<std::string>{"a", "1"}));
  // A value that is not a list is ignored and the six photos of the fallback stay.
  EXPECT_EQ(profile.defaultAvatarPhotos.size(), 6u);
  // This pins the number of keys written, so adding one to the profile writer means changing it.
  EXPECT_EQ(VelkiraProfileConfig().toJson().size(), 16u);

  // A module's settings are kept as they came, even an empty object.
  EXPECT_EQ(read(R"({"modules": {"x": {}}})").modules.toJson().dump(), R"({"x":{}})");
  EXPECT_TRUE(read(R"({"modules": null})").modules.modules.empty());

  VelkiraAppBranding branding;
  branding.logoAssetDark = "";
  EXPECT_EQ(branding.resolveLogoAsset(true), "assets/icons/app_icon.png");
  EXPECT_EQ(branding.resolveLogoAsset(false), "assets/icons/app_icon_light.png");
  auto written = branding.toJson();
  // Unset texts are not all written alike: tagline and versionText appear as null, but
  // brandAssetDark is left out.
  EXPECT_TRUE(written["tagline"].is_null());
  EXPECT_TRUE(written["versionText"].is_null());
  EXPECT_FALSE(written.contains("brandAssetDark"));
}

TEST(SectionsConfigTest, AuthSection) {
  // A null switch keeps the fallback, so Google sign-in stays on.
  auto auth = read(R"({"auth": {"allowGuest": false, "enableGoogleAuth": null}})").auth;
  EXPECT_FALSE(auth.allowGuest);
  EXPECT_TRUE(auth.enableGoogleAuth);
  // Comparing the dump pins the order of the keys as well as their values.
  EXPECT_EQ(
      auth.toJson().dump(),
      R"({"allowGuest":false,"enableEmailAuth":true,"enableGoogleAuth":true,"autoMigrateGuestData":true})");
  // The text "true" is not taken for a boolean.
  EXPECT_THROW(read(R"({"auth": {"enableEmailAuth": "true"}})"), VelkiraConfigError);
}

TEST(SectionsConfigTest, I18nSection) {
  VelkiraI18nConfig withDefault;
  // The compiled fallback has no locale, so a kept value and a cleared one would look the same.
  // With "pt" they can be told apart.
  withDefault.defaultLocale = "pt";
  struct Case {
    const char* json;
    std::optional<std::string> locale;
    size_t supported;
  };
  // "SYSTEM" clears the locale, while null keeps "pt". An empty list of locales, or a value that
  // is not a list, keeps the six of the fallback.
  const Case cases[] = {
      {R"({"defaultLocale": "ja"})", "ja", 6},
      {R"({"defaultLocale": "SYSTEM"})", std::nullopt, 6},
      {R"({"defaultLocale": ""})", std::nullopt, 6},
      {R"({"defaultLocale": null, "supportedLocales": []})", "pt", 6},
      {R"({"supportedLocales": ["en", "es"]})", "pt", 2},
      {R"({"supportedLocales": "en"})", "pt", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto config = VelkiraI18nConfig::fromJson(VelkiraJson::parse(c.json), withDefault);
    EXPECT_EQ(config.defaultLocale, c.locale);
    EXPECT_EQ(config.supportedLocales.size(), c.supported);
  }
  // A missing locale is written as "system", the word that reads back as no locale.
  EXPECT_EQ(
      VelkiraI18nConfig().toJson().dump(),
      R"({"defaultLocale":"system","supportedLocales":["es","en","pt","fr","de","it"],"translationsPath":"assets/i18n"})");
  // Unlike the enumeration names, a locale or path of the wrong type raises.
  EXPECT_THROW(VelkiraI18nConfig::fromJson({{"defaultLocale", 5}}, {}), VelkiraConfigError);
  EXPECT_THROW(VelkiraI18nConfig::fromJson({{"translationsPath", false}}, {}), VelkiraConfigError);
}

TEST(SectionsConfigTest, SystemNotificationsSection) {
  VelkiraSystemNotificationsConfig fallback;
  fallback.guid = "g-0";
  auto config = VelkiraSystemNotificationsConfig::fromJson(VelkiraJson::parse(R"({
      "enabled": false,
      "channels": [{"id": "incoming_call", "title": "Llamadas", "importance": "high", "description": "Entrantes"},
                   7, {"importance": "HIGH"}],
      "windows": {"appUserModelId": "Tavrin.App", "guid": null}})"),
                                                           fallback);
  EXPECT_FALSE(config.enabled);
  // Of three entries the bare 7 is dropped and two remain. The assertion stops the test on any
  // other count, as the lines below index the list.
  ASSERT_EQ(config.channels.size(), 2u);
  EXPECT_EQ(config.channels[0].importance, VelkiraNotificationImportance::high);
  // An entry without an id is kept and becomes "general", which is not the id of fallbackChannel()
  // below.
  EXPECT_EQ(config.channels[1].id, "general");
  // Importance is matched exactly, so "HIGH" is not "high" and gives the default.
  EXPECT_EQ(config.channels[1].importance, VelkiraNotificationImportance::defaultImportance);
  EXPECT_EQ(config.channels[0].toString(),
            "VelkiraNotificationChannel(id: incoming_call, title: Llamadas)");
  EXPECT_EQ(config.appUserModelId, "Tavrin.App");
  // A null guid keeps the fallback's, though its neighbour in the same object was replaced.
  EXPECT_EQ(config.guid, "g-0");
  EXPECT_EQ(config.toJson()["windows"].dump(), R"({"appUserModelId":"Tavrin.App","guid":"g-0"})");
  // The three switches were not in the document; they are written with their defaults.
  EXPECT_EQ(
      config.toJson()["channels"][0].dump(),
      R"({"id":"incoming_call","title":"Llamadas","description":"Entrantes","defaultEnabled":true,)"
      R"("importance":"high","playSound":true,"enableVibration":true})");
  // Two channels are the same channel when their ids are.
  auto renamed = config.channels[0];
  renamed.title = "Otro";
  EXPECT_EQ(renamed, config.channels[0]);
  EXPECT_EQ(VelkiraNotificationChannel::fallbackChannel().id, "default");
  // Channels and windows of other types keep the fallback's.
  auto kept = VelkiraSystemNotificationsConfig::fromJson(
      VelkiraJson::parse(R"({"channels": {}, "windows": 3})"), fallback);
  EXPECT_TRUE(kept.channels.empty());
  EXPECT_EQ(kept.guid, "g-0");
}

}  // namespace
