// The whole configuration: built-in document, fallback, deep merge, loading the
// asset and the application's own asset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_loop.h"
#include "tests/support/test_paths.h"
#include "velkira/src/config/velkira_config.h"

namespace {

namespace fs = std::filesystem;
using testing_support::awaitTask;

std::string keysOf(const VelkiraJson& object) {
  std::string out;
  for (const auto& [key, value] : object.items()) out += (out.empty() ? "" : " ") + key;
  return out;
}

// A temporary asset bundle directory, removed at the end of the test.
class AssetDir {
 public:
  AssetDir() {
    char pattern[] = "/tmp/velkira_config_test_XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~AssetDir() { fs::remove_all(dir_); }
  const std::string& path() const { return dir_; }
  void write(const std::string& text) const {
    fs::create_directories(dir_ + "/assets/config");
    std::ofstream(dir_ + "/" + VelkiraConfig::kAssetKey) << text;
  }

 private:
  std::string dir_;
};

VelkiraConfig load(const AssetDir& dir) {
  return awaitTask(VelkiraConfig::loadFromAsset(dir.path()));
}

TEST(VelkiraConfigTest, FallbackAndItsGetters) {
  const auto& fallback = VelkiraConfig::fallback();
  EXPECT_FALSE(fallback.hasUi());
  EXPECT_FALSE(fallback.hasApp());
  EXPECT_EQ(fallback.appName, "Ostrane Velkira");
  EXPECT_TRUE(fallback.storage.strategies.empty());
  EXPECT_TRUE(fallback.modules.modules.empty());
  EXPECT_TRUE(fallback.theme.themes.empty());
  EXPECT_TRUE(fallback.devices.empty());
  auto app = fallback.app();
  EXPECT_EQ(app.name, "Ostrane Velkira");
  EXPECT_EQ(app.tagline, std::nullopt);
  EXPECT_EQ(app.version, "1.0.0");
  EXPECT_EQ(app.footerText, "Powered by Ostrane Velkira");
  EXPECT_EQ(fallback.ui().footerBar.defaultHeight, 80);
}

TEST(VelkiraConfigTest, DefaultsAreTheBuiltInDocumentOverTheFallback) {
  auto config = VelkiraConfig::defaults();
  EXPECT_TRUE(config.hasUi());
  EXPECT_TRUE(config.hasApp());
  EXPECT_EQ(config.appName, "Ostrane Velkira");
  EXPECT_EQ(config.app().tagline, "Modern Cross-Platform Framework");
  EXPECT_EQ(config.branding.footerText, "Powered by Ostrane Velkira");
  EXPECT_EQ(config.branding.tagline, std::nullopt);
  ASSERT_EQ(config.theme.themes.size(), 10u);
  EXPECT_EQ(config.theme.themes[5].id, "orko_automation");
  EXPECT_EQ(config.theme.themes[5].scaffoldForegroundColor, "#1E293B");
  EXPECT_EQ(config.ui().theme.themes.size(), 10u);
  EXPECT_EQ(keysOf(config.modules.modules), "persistence p2p i18n");
  EXPECT_EQ(config.storage.strategies.size(), 6u);
  EXPECT_TRUE(config.presets.empty());
  EXPECT_TRUE(config.compiledStoragePresets.empty());
  EXPECT_TRUE(config.systemNotifications.enabled);
  EXPECT_TRUE(config.systemNotifications.channels.empty());
  EXPECT_EQ(config.i18n.defaultLocale, std::nullopt);
  EXPECT_EQ(config.i18n.supportedLocales.size(), 6u);
  EXPECT_EQ(config.profile.defaultAvatarEmojis,
            VelkiraConfig::fallback().profile.defaultAvatarEmojis);
  EXPECT_EQ(
      config.storage.getEffectiveSqliteConfig(StorageStrategy::forSettings).defaultDatabaseName,
      "velkira_settings.db");

  // Nine definitions in trial order, and base tokens equal to the built-in table.
  ASSERT_EQ(config.devices.size(), 9u);
  EXPECT_EQ(config.devices[0].name, "phoneLowResPortrait");
  EXPECT_EQ(config.devices[6].label, "Monitor Grande (Horizontal)");
  ASSERT_EQ(config.deviceProfiles.size(), 9u);
  for (auto profile : kVelkiraDeviceProfiles) {
    EXPECT_EQ(config.deviceProfiles.at(profile).toJson(),
              VelkiraDeviceProfileConfig::builtIn(profile).toJson())
        << nameOf(profile);
  }
  // Every section other than those listed equals the fallback's.
  const auto& fallback = VelkiraConfig::fallback();
  EXPECT_EQ(config.header.toJson(), fallback.header.toJson());
  EXPECT_EQ(config.profile.toJson(), fallback.profile.toJson());
  EXPECT_EQ(config.display.toJson(), fallback.display.toJson());
  EXPECT_EQ(config.auth.toJson(), fallback.auth.toJson());
  EXPECT_EQ(config.ui().sideActionBar.toJson(), fallback.ui().sideActionBar.toJson());
  EXPECT_EQ(config.ui().workspace.toJson(), fallback.ui().workspace.toJson());
  EXPECT_EQ(config.storage.engines.toJson(), fallback.storage.engines.toJson());
}

TEST(VelkiraConfigTest, Writer) {
  auto written = VelkiraConfig::defaults().toJson();
  EXPECT_EQ(keysOf(written),
            "app ui devices presets i18n auth storage connectivity display modules "
            "systemNotifications debug");
  EXPECT_EQ(written["presets"], VelkiraJson::object());
  EXPECT_EQ(written["systemNotifications"].dump(), R"({"enabled":true,"channels":[]})");
  EXPECT_FALSE(written.contains("deviceProfiles"));
  EXPECT_EQ(written["devices"].size(), 9u);
  EXPECT_FALSE(written["ui"]["headerBar"].contains("useMoreVertOnTouch"));
  EXPECT_FALSE(written["ui"]["headerBar"].contains("maxVisibleActions"));
  // The canonical document reads back to itself, over either fallback.
  EXPECT_EQ(VelkiraConfig::fromJson(written, VelkiraConfig::fallback()).toJson(), written);
  EXPECT_EQ(VelkiraConfig::fromJson(written).toJson(), written);
  // The fallback writes its built ui and app sections.
  auto fallback = VelkiraConfig::fallback().toJson();
  EXPECT_EQ(fallback["app"]["name"], "Ostrane Velkira");
  EXPECT_FALSE(fallback["ui"]["theme"].contains("themes"));
}

TEST(VelkiraConfigTest, DeepMerge) {
  struct Case {
    const char* name;
    const char* base;
    const char* override;
    const char* expected;
  };
  const Case cases[] = {
      {"objects merge, new keys go last", R"({"a": {"x": 1, "y": 2}, "b": 1})",
       R"({"c": 3, "a": {"y": 5, "z": 6}})", R"({"a":{"x":1,"y":5,"z":6},"b":1,"c":3})"},
      {"null replaces", R"({"a": {"x": 1}})", R"({"a": null})", R"({"a":null})"},
      {"plain lists are replaced", R"({"l": ["es", "en", "pt"]})", R"({"l": ["en"]})",
       R"({"l":["en"]})"},
      {"keyed: override first, then the rest of the base",
       R"({"l": [{"id": "a", "v": 1}, {"id": "b", "v": 2}, {"id": "c", "v": 3}]})",
       R"({"l": [{"id": "c", "v": 30}, {"id": "new"}]})",
       R"({"l":[{"id":"c","v":30},{"id":"new"},{"id":"a","v":1},{"id":"b","v":2}]})"},
      {"identity compared as text", R"({"l": [{"id": "7", "v": 1}]})",
       R"({"l": [{"id": 7, "w": 2}]})", R"({"l":[{"id":7,"v":1,"w":2}]})"},
      {"the first base match merges; other base elements of that identity go",
       R"({"l": [{"id": "y"}, {"name": "n", "id": "x", "v": 1}, {"id": "n", "v": 2}]})",
       R"({"l": [{"name": "n", "w": 3}]})",
       R"({"l":[{"name":"n","id":"x","v":1,"w":3},{"id":"y"}]})"},
      {"matched by its other key, not repeated",
       R"({"l": [{"id": "m", "name": "Medianoche", "v": 1}, {"id": "o", "name": "Otro"}]})",
       R"({"l": [{"id": "m", "v": 9}]})",
       R"({"l":[{"id":"m","name":"Medianoche","v":9},{"id":"o","name":"Otro"}]})"},
      {"no identity: appended; base without identity and non-objects dropped",
       R"({"l": [{"id": "a"}, {"x": 1}, 5]})", R"({"l": [{"y": 2}, 3, {"id": null}]})",
       R"({"l":[{"y":2},{"id":null},{"id":"a"}]})"},
      {"keyed by the override's first element", R"({"l": [1, 2]})", R"({"l": [{"id": "a"}]})",
       R"({"l":[{"id":"a"}]})"},
      {"two override elements with one identity both stay", R"({"l": [{"id": "a", "v": 1}]})",
       R"({"l": [{"id": "a", "w": 1}, {"id": "a", "w": 2}]})",
       R"({"l":[{"id":"a","v":1,"w":1},{"id":"a","v":1,"w":2}]})"},
      {"nested objects inside keyed elements", R"({"l": [{"id": "a", "o": {"p": 1, "q": 2}}]})",
       R"({"l": [{"id": "a", "o": {"q": 3}}]})", R"({"l":[{"id":"a","o":{"p":1,"q":3}}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        VelkiraConfig::deepMerge(VelkiraJson::parse(c.base), VelkiraJson::parse(c.override)).dump(),
        c.expected);
  }
}

TEST(VelkiraConfigTest, MergedAssetsOverTheBuiltInDocument) {
  struct Case {
    const char* name;
    const char* asset;
    std::function<void(const VelkiraConfig&)> check;
  };
  const Case cases[] = {
      {"one header flag", R"({"ui": {"headerBar": {"showIcon": false}}})",
       [](const VelkiraConfig& c) {
         EXPECT_FALSE(c.header.showIcon);
         auto expected = VelkiraConfig::defaults().header.toJson();
         expected["showIcon"] = false;
         EXPECT_EQ(c.header.toJson(), expected);
       }},
      {"null takes the built-in value", R"({"ui": {"footerBar": {"defaultHeight": null}}})",
       [](const VelkiraConfig& c) { EXPECT_EQ(c.ui().footerBar.defaultHeight, 80); }},
      {"a keyed theme",
       R"({"ui": {"theme": {"themes": [{"id": "midnight", "primaryColor": "#000000"}]}}})",
       [](const VelkiraConfig& c) {
         ASSERT_EQ(c.theme.themes.size(), 10u);
         EXPECT_EQ(c.theme.themes[0].id, "midnight");
         EXPECT_EQ(c.theme.themes[0].primaryColor, "#000000");
         EXPECT_EQ(c.theme.themes[0].darkPrimaryColor, "#2979FF");
         EXPECT_EQ(c.theme.themes[0].name, "Medianoche OLED");
         EXPECT_EQ(c.theme.themes[1].id, "emerald");
         EXPECT_EQ(c.theme.themes[9].id, "sunset_coral");
       }},
      {"supported locales replaced whole", R"({"i18n": {"supportedLocales": ["en"]}})",
       [](const VelkiraConfig& c) {
         EXPECT_EQ(c.i18n.supportedLocales, std::vector<std::string>{"en"});
       }},
      {"a device without identity", R"({"devices": [{"label": "Sin nombre"}]})",
       [](const VelkiraConfig& c) {
         ASSERT_EQ(c.devices.size(), 10u);
         EXPECT_EQ(c.devices[0].name, "custom");
         EXPECT_EQ(c.devices[0].label, "Sin nombre");
         EXPECT_EQ(c.devices[1].name, "phoneLowResPortrait");
         EXPECT_EQ(c.deviceProfiles.size(), 9u);
       }},
      {"modules merged with the built-in ones", R"({"modules": {"x": {}}})",
       [](const VelkiraConfig& c) {
         EXPECT_EQ(keysOf(c.modules.modules), "persistence p2p i18n x");
       }},
      {"presets",
       R"({"presets": {"p": {"overrides": {"storage": {"syncIntervalSeconds": 60}}}, "q": 3,
                      "r": {"description": "sin almacenamiento"}}})",
       [](const VelkiraConfig& c) {
         ASSERT_EQ(c.presets.size(), 2u);
         EXPECT_EQ(c.presets[1].second.description, "sin almacenamiento");
         ASSERT_EQ(c.compiledStoragePresets.size(), 2u);
         EXPECT_EQ(c.compiledStoragePresets[0].second.syncInterval.count(), 60);
         EXPECT_EQ(c.compiledStoragePresets[1].second.syncInterval.count(), 30);
         EXPECT_EQ(c.getStorageConfigForPresets("p").syncInterval.count(), 30);
         EXPECT_EQ(c.toJson()["presets"]["r"].dump(),
                   R"({"description":"sin almacenamiento","overrides":{}})");
       }},
      {"notification channels under the other key",
       R"({"system_notifications": {"channels": [{"id": "incoming_call", "title": "Llamadas"}, 4]}})",
       [](const VelkiraConfig& c) {
         ASSERT_EQ(c.systemNotifications.channels.size(), 1u);
         EXPECT_EQ(c.systemNotifications.channels[0].title, "Llamadas");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AssetDir dir;
    dir.write(c.asset);
    c.check(load(dir));
  }
}

TEST(VelkiraConfigTest, UnusableAssetsLeaveTheBuiltInConfiguration) {
  const auto expected = VelkiraConfig::defaults().toJson();
  const char* assets[] = {nullptr,    "{ not json", R"([{"app": {"name": "X"}}])",
                          "\"text\"", "",           "\xff\xfe"};
  for (const char* asset : assets) {
    SCOPED_TRACE(asset ? asset : "(missing)");
    AssetDir dir;
    if (asset) dir.write(asset);
    auto config = load(dir);
    EXPECT_EQ(config.toJson(), expected);
    EXPECT_EQ(config.appName, "Ostrane Velkira");
    EXPECT_EQ(config.app().footerText, "Powered by Ostrane Velkira");
  }
}

TEST(VelkiraConfigTest, WronglyTypedAssetsStopWithAClearError) {
  struct Case {
    const char* asset;
    const char* path;
  };
  const Case cases[] = {
      {R"({"ui": 5})", "ui"},
      {R"({"ui": {"headerBar": {"showIcon": "no"}}})", "ui.headerBar.showIcon"},
      {R"({"ui": {"footerBar": {"maxVisibleItems": 2.5}}})", "ui.footerBar.maxVisibleItems"},
      {R"({"ui": {"theme": {"themes": [{"id": "emerald", "borderRadiusValue": "12"}]}}})",
       "ui.theme.themes.0.borderRadiusValue"},
      {R"({"auth": {"allowGuest": 1}})", "auth.allowGuest"},
      {R"({"storage": {"strategies": {"localOnly": {"retentionDays": "30"}}}})",
       "storage.strategies.localOnly.retentionDays"},
      {R"({"devices": [{"name": "tabletLandscape", "tokens": {"buttonHeight": "56"}}]})",
       "devices.0.tokens.buttonHeight"},
      {R"({"i18n": {"supportedLocales": ["es", 2]}})", "i18n.supportedLocales.1"},
      {R"({"modules": []})", "modules"},
      {R"({"presets": {"p": {"overrides": {"storage": {"syncIntervalSeconds": "x"}}}}})",
       "presets.p.overrides.storage.syncIntervalSeconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asset);
    AssetDir dir;
    dir.write(c.asset);
    try {
      load(dir);
      ADD_FAILURE() << "no error";
    } catch (const VelkiraConfigError& e) {
      EXPECT_EQ(e.path(), c.path);
      EXPECT_NE(std::string(e.what()).find("La configuración no es válida"), std::string::npos);
    }
  }
}

TEST(VelkiraConfigTest, ConfiguredDatabaseNamesCannotLeaveTheDataDirectory) {
  for (const char* name : {"../x", "a/b", "../../home/user/.bashrc"}) {
    SCOPED_TRACE(name);
    AssetDir dir;
    VelkiraJson asset = {
        {"storage",
         {{"strategies",
           {{"forSettings",
             {{"localEngine", {{"name", "sqlite"}, {"settings", {{"databaseName", name}}}}}}}}}}}};
    dir.write(asset.dump());
    try {
      load(dir);
      ADD_FAILURE() << "accepted " << name;
    } catch (const VelkiraConfigError& e) {
      EXPECT_EQ(e.path(), "storage.strategies.forSettings.localEngine.settings.databaseName");
      EXPECT_EQ(e.kind(), VelkiraConfigError::Kind::value);
    }
  }
}

TEST(VelkiraConfigTest, MatchDeviceWithTheBuiltInDefinitions) {
  auto config = VelkiraConfig::defaults();
  struct Case {
    bool portrait;
    double dpr, inches, shortest;
    const char* expected;
  };
  const Case cases[] = {
      {false, 1.0, 9.2, 720, "tabletLandscape"},   // 1280 x 720
      {false, 1.0, 10.0, 720, "tabletLandscape"},  // a shared bound: the earlier wins
      {false, 1.0, 13.8, 1080, "desktopLandscape"}, {false, 1.0, 20, 1440, "largeDesktopLandscape"},
      {true, 1.0, 5, 320, "phoneLowResPortrait"},   {true, 3.0, 6, 400, "phoneHighResPortrait"},
      {true, 1.0, 12, 900, "desktopPortrait"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config.matchDevice(c.portrait, c.dpr, c.inches, c.shortest)->name, c.expected)
        << c.inches;
  }
  for (auto& d : config.devices) d.enabled = false;
  EXPECT_EQ(config.matchDevice(false, 1, 9.2, 720)->name, "phoneLowResPortrait");
}

TEST(VelkiraConfigTest, TheApplicationsAssetMakesSavesAndReadsMeet) {
  // The asset in the source tree, and the copy in the bundle once the build has laid
  // it out (building the test alone does not copy the assets).
  std::vector<std::string> dirs = {testing_support::sourceDir()};
  std::string bundle = testing_support::bundleDir() + "/data/app_assets";
  if (fs::exists(bundle + "/" + VelkiraConfig::kAssetKey)) dirs.push_back(bundle);
  for (const std::string& dir : dirs) {
    SCOPED_TRACE(dir);
    ASSERT_TRUE(fs::exists(dir + "/" + VelkiraConfig::kAssetKey));
    auto config = awaitTask(VelkiraConfig::loadFromAsset(dir));
    EXPECT_EQ(config.appName, "Tavrin Diduzav");
    const auto& storage = config.getStorageConfigForPresets("Contact");
    // A record saves into its strategy's database name; the settings table lives in
    // the effective SQLite database of forSettings.
    EXPECT_EQ(storage.getStrategy(StorageStrategy::localOnly).databaseName(), "tavrin_app.db");
    EXPECT_EQ(storage.getStrategy(StorageStrategy::forSettings).databaseName(),
              "tavrin_settings.db");
    EXPECT_EQ(storage.getEffectiveSqliteConfig(StorageStrategy::localOnly).defaultDatabaseName,
              "tavrin_app.db");
    EXPECT_EQ(storage.getEffectiveSqliteConfig(StorageStrategy::forSettings).defaultDatabaseName,
              "tavrin_settings.db");
    EXPECT_EQ(storage.getStrategy(StorageStrategy::forSettings).localEngine.engine,
              StorageDriverType::sqlite);
    EXPECT_EQ(storage.getStrategy(StorageStrategy::localOnly).remoteEngine.engine,
              RemoteSyncType::none);
    EXPECT_EQ(storage.getStrategy(StorageStrategy::localOnly).retentionDays, 30);
  }
}

}  // namespace
