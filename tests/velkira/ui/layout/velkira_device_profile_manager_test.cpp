#include "velkira/src/ui/layout/velkira_device_profile_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/storage/velkira_storage.h"

namespace {

using P = VelkiraDeviceProfile;
using Manager = VelkiraDeviceProfileManager;
using testing_support::awaitTask;

// The settings store in memory (before the framework's start-up) and a fresh manager.
class DeviceProfileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    VelkiraFrameworkLink::reset();
    VelkiraStorage::resetForTesting();
    Manager::shared().resetForTesting();
  }
  static void store(const char* key, VelkiraJson value) {
    if (value.is_object()) {
      awaitTask(VelkiraStorage::setJson(key, std::move(value)));
    } else {
      awaitTask(VelkiraStorage::set(key, std::move(value)));
    }
  }
  Manager& manager = Manager::shared();
};

TEST_F(DeviceProfileManagerTest, ConfigComesFromOverrideElseBaseElseBuiltIn) {
  EXPECT_EQ(manager.mode(), VelkiraDeviceProfileMode::autoMode);
  EXPECT_EQ(manager.manualProfile(), std::nullopt);
  // Nothing registered: the built-in table.
  EXPECT_EQ(manager.getConfig(P::largeDesktopLandscape).paneGap, 12);
  EXPECT_EQ(manager.getConfig(P::tabletLandscape).fontScale, 1.1);

  VelkiraDeviceProfileConfig base;
  base.fontScale = 1.4;
  manager.registerBaseDefaults({{P::tabletLandscape, base}});
  EXPECT_EQ(manager.getConfig(P::tabletLandscape).fontScale, 1.4);
  EXPECT_EQ(manager.getConfig(P::desktopLandscape).fontScale, 1.15);

  // A later registration replaces its entries and keeps the others.
  VelkiraDeviceProfileConfig other;
  other.fontScale = 0.8;
  manager.registerBaseDefaults({{P::desktopLandscape, other}});
  EXPECT_EQ(manager.getConfig(P::tabletLandscape).fontScale, 1.4);
  EXPECT_EQ(manager.getConfig(P::desktopLandscape).fontScale, 0.8);
}

TEST_F(DeviceProfileManagerTest, BuiltInConfigurationGivesTheBuiltInTableAsBaseDefaults) {
  VelkiraConfig config = VelkiraConfig::defaults();
  manager.registerBaseDefaults(config.deviceProfiles);
  EXPECT_EQ(manager.baseDefaults().size(), 9u);
  for (P profile : kVelkiraDeviceProfiles) {
    EXPECT_EQ(manager.getConfig(profile).toJson(),
              VelkiraDeviceProfileConfig::builtIn(profile).toJson())
        << nameOf(profile);
  }
}

TEST_F(DeviceProfileManagerTest, StoredOverrideReplacesEveryTokenOfItsProfile) {
  manager.registerBaseDefaults(VelkiraConfig::defaults().deviceProfiles);
  store(Manager::kConfigsKey, {{"desktopLandscape", {{"fontScale", 1.3}}},
                               {"watch", {{"fontScale", 3}}},          // no such profile
                               {"tabletPortrait", "not an object"}});  // skipped
  int notified = 0;
  auto sub = manager.addListener([&] { ++notified; });
  awaitTask(manager.loadFromStorage());
  EXPECT_EQ(notified, 1);

  VelkiraDeviceProfileConfig c = manager.getConfig(P::desktopLandscape);
  EXPECT_EQ(c.fontScale, 1.3);
  // Every other token at the generic default, not at the profile's base.
  EXPECT_EQ(c.sideBarPosition, VelkiraSideBarPosition::left);
  EXPECT_EQ(c.sideBarWidth, 64);
  EXPECT_EQ(c.recommendedGridColumns, 1);
  EXPECT_EQ(c.spacingFactor, 1.0);
  EXPECT_EQ(manager.userOverrides().size(), 1u);
  EXPECT_EQ(manager.getConfig(P::tabletPortrait).fontScale, 1.05);
}

TEST_F(DeviceProfileManagerTest, StoredModeAndManualProfile) {
  struct Row {
    VelkiraJson mode;
    VelkiraJson manual;
    VelkiraDeviceProfileMode expectedMode;
    std::optional<P> expectedManual;
  } rows[] = {
      {"manual", "desktopLandscape", VelkiraDeviceProfileMode::manual, P::desktopLandscape},
      {"MANUAL", "desktopLandscape", VelkiraDeviceProfileMode::autoMode, P::desktopLandscape},
      {"manual", "DesktopLandscape", VelkiraDeviceProfileMode::manual, std::nullopt},
      {"auto", "tabletPortrait", VelkiraDeviceProfileMode::autoMode, P::tabletPortrait},
      // Values of another type read as absent: the mode stays auto.
      {true, 3, VelkiraDeviceProfileMode::autoMode, std::nullopt},
  };
  for (const auto& r : rows) {
    reset();
    store(Manager::kModeKey, r.mode);
    store(Manager::kManualKey, r.manual);
    awaitTask(manager.loadFromStorage());
    EXPECT_EQ(manager.mode(), r.expectedMode) << r.mode.dump();
    EXPECT_EQ(manager.manualProfile(), r.expectedManual) << r.manual.dump();
  }
}

TEST_F(DeviceProfileManagerTest, ManualProfileWinsOnlyWhenSet) {
  VelkiraScreenMetrics window{1920, 1080, 1};
  EXPECT_EQ(manager.resolveActiveProfile(window), P::desktopLandscape);

  store(Manager::kModeKey, "manual");
  store(Manager::kManualKey, "phoneHighResPortrait");
  awaitTask(manager.loadFromStorage());
  EXPECT_EQ(manager.resolveActiveProfile(window), P::phoneHighResPortrait);
  EXPECT_EQ(manager.resolveActiveConfig(window).maxVisibleFooterItems, 5);

  // A manual mode whose profile name is unknown: the detected profile is used.
  store(Manager::kManualKey, "nope");
  awaitTask(manager.loadFromStorage());
  EXPECT_EQ(manager.mode(), VelkiraDeviceProfileMode::manual);
  EXPECT_EQ(manager.resolveActiveProfile(window), P::desktopLandscape);
}

TEST_F(DeviceProfileManagerTest, WrongTokenTypeEndsTheLoadKeepingWhatWasApplied) {
  store(Manager::kModeKey, "manual");
  store(Manager::kConfigsKey, {{"tabletLandscape", {{"fontScale", 2}}},
                               {"desktopLandscape", {{"fontScale", "big"}}},
                               {"desktopPortrait", {{"fontScale", 3}}}});
  int notified = 0;
  auto sub = manager.addListener([&] { ++notified; });
  awaitTask(manager.loadFromStorage());  // does not fail
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(manager.mode(), VelkiraDeviceProfileMode::manual);
  EXPECT_EQ(manager.getConfig(P::tabletLandscape).fontScale, 2);
  EXPECT_EQ(manager.userOverrides().count(P::desktopLandscape), 0u);
  EXPECT_EQ(manager.userOverrides().count(P::desktopPortrait), 0u);
}

TEST_F(DeviceProfileManagerTest, ListenersHearRegistrationsUntilCancelled) {
  int calls = 0;
  auto sub = manager.addListener([&] { ++calls; });
  manager.registerBaseDefaults({});
  awaitTask(manager.loadFromStorage());
  EXPECT_EQ(calls, 2);
  sub.cancel();
  manager.registerBaseDefaults({});
  EXPECT_EQ(calls, 2);
}

// The three keys as a previous run left them in the settings table.
TEST(DeviceProfileManagerStoredTest, ReadsTheKeysFromTheSettingsTable) {
  testing_support::StorageTestEnv env;
  Manager& manager = Manager::shared();
  manager.resetForTesting();
  awaitTask(VelkiraStorage::set(Manager::kModeKey, std::string("manual")));
  awaitTask(VelkiraStorage::set(Manager::kManualKey, std::string("tabletPortrait")));
  awaitTask(
      VelkiraStorage::setJson(Manager::kConfigsKey, {{"tabletPortrait", {{"iconScale", 1.6}}}}));
  env.restart();

  awaitTask(manager.loadFromStorage());
  EXPECT_EQ(manager.mode(), VelkiraDeviceProfileMode::manual);
  EXPECT_EQ(manager.manualProfile(), P::tabletPortrait);
  EXPECT_EQ(manager.getConfig(P::tabletPortrait).iconScale, 1.6);
  EXPECT_EQ(manager.resolveActiveConfig({1920, 1080, 1}).iconScale, 1.6);
  manager.resetForTesting();
}

}  // namespace
