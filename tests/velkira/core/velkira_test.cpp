#include "velkira/src/core/velkira.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/sql_worker.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/scoped_env.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/auth/velkira_auth.h"
#include "velkira/src/config/velkira_config_error.h"
#include "velkira/src/i18n/velkira_i18n.h"
#include "velkira/src/notifications/drivers/velkira_native_notification_driver.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/storage/velkira_storage.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_orientation_manager.h"
#include "velkira/src/ui/theme/velkira_theme_manager.h"

using testing_support::awaitTask;
using testing_support::StorageTestEnv;
using Step = VelkiraStartupStep;

namespace {

// What the sequence looked like as each step began.
struct Seen {
  Step step;
  bool frameworkInitialized;
  bool settingsLoaded;
  std::uint64_t sqlJobs;
};

// One start of the framework: storage on temporary files, an asset folder of its
// own, no session bus, and the statics of every service it touches made fresh.
struct VelkiraInitTest : ::testing::Test {
  VelkiraInitTest() : env(false) {
    resetServices();
    Velkira::setStepListenerForTesting([this](Step step) {
      seen.push_back({step, Velkira::isInitialized(), VelkiraStorage::isInitialized(),
                      platform::SqlWorker::instance().queuedTotal()});
    });
  }
  ~VelkiraInitTest() override {
    Velkira::setStepListenerForTesting({});
    resetServices();
  }

  static void resetServices() {
    VelkiraI18n::resetForTesting();
    VelkiraSystemNotifications::resetForTesting();
    VelkiraAuth::resetForTesting();
    VelkiraDeviceProfileManager::shared().resetForTesting();
    VelkiraFrameworkLink::reset();
  }

  // The application's asset with more merged over it.
  void writeAsset(const std::string& extraText) {
    const VelkiraJson extra = VelkiraJson::parse(extraText);
    std::ifstream in(testing_support::sourceDir() + "/" + VelkiraConfig::kAssetKey);
    const VelkiraJson app = VelkiraJson::parse(in);
    writeRawAsset(VelkiraConfig::deepMerge(app, extra).dump(2));
  }
  void writeRawAsset(const std::string& text) {
    const auto file = std::filesystem::path(assets) / VelkiraConfig::kAssetKey;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }

  // Values an earlier run left in the settings table.
  void storeFromAnEarlierRun(const std::function<void()>& writes) {
    env.startFramework();
    writes();
    env.restart();
    VelkiraFrameworkLink::reset();
  }

  std::vector<Step> steps() const {
    std::vector<Step> out;
    for (const auto& s : seen) out.push_back(s.step);
    return out;
  }
  const Seen& at(Step step) const {
    for (const auto& s : seen) {
      if (s.step == step) return s;
    }
    throw std::logic_error(std::string("step not reached: ") + nameOf(step));
  }

  StorageTestEnv env;
  testing_support::TempDir runtimeDir;
  ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  ScopedEnv runtime{"XDG_RUNTIME_DIR", runtimeDir.path()};
  std::string assets = env.home.dir("assets").string();
  std::vector<Seen> seen;
};

const std::vector<Step> kAllSteps = {
    Step::loadConfiguration,    Step::storeConfiguration,    Step::moduleRegistry,
    Step::configuredThemes,     Step::deviceProfileDefaults, Step::initialLocale,
    Step::orientation,          Step::settingsStore,         Step::localUser,
    Step::storedDeviceProfiles, Step::notifications,
};

}  // namespace

TEST_F(VelkiraInitTest, ConfigBeforeInitFailsWithAStateError) {
  EXPECT_FALSE(Velkira::isInitialized());
  try {
    (void)Velkira::config();
    FAIL() << "config() answered before init";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Velkira has not been initialized. Call Velkira.init() first.");
  }
}

TEST_F(VelkiraInitTest, RunsEveryStepInOrderAndLoadsTheSettingsTableOnce) {
  storeFromAnEarlierRun([] {
    awaitTask(VelkiraStorage::set<std::string>(VelkiraOrientationManager::kModeKey, "landscape"));
    awaitTask(VelkiraStorage::set<std::string>(VelkiraDeviceProfileManager::kModeKey, "manual"));
    awaitTask(VelkiraStorage::setJson("velkira_auth_current_user",
                                      {{"id", "u-1"}, {"displayName", "Operadora"}}));
    awaitTask(VelkiraStorage::set<bool>(VelkiraSystemNotifications::kGlobalKey, false));
  });
  writeAsset(R"({
    "i18n": {"defaultLocale": "ja"},
    "display": {"defaultOrientation": "portrait"},
    "ui": {"theme": {"themes": [{"id": "azul", "primaryColor": "#1E40AF"}]}},
    "systemNotifications": {"channels": [{"id": "incoming_call", "title": "Llamadas entrantes"}]}
  })");

  awaitTask(Velkira::init(assets));

  EXPECT_EQ(steps(), kAllSteps);
  EXPECT_FALSE(at(Step::storeConfiguration).frameworkInitialized);
  EXPECT_TRUE(at(Step::moduleRegistry).frameworkInitialized) << "stored before the later steps";
  EXPECT_FALSE(at(Step::orientation).settingsLoaded);
  EXPECT_TRUE(at(Step::settingsStore).settingsLoaded) << "the orientation step loads the table";
  EXPECT_EQ(at(Step::localUser).sqlJobs, at(Step::settingsStore).sqlJobs)
      << "the explicit settings step finds the table loaded and queues nothing";

  // Each step did its work with the stored configuration and settings.
  EXPECT_TRUE(Velkira::isInitialized());
  EXPECT_EQ(Velkira::config().i18n.defaultLocale, std::optional<std::string>("ja"));
  // The asset's theme joins the built-in ones, first.
  const auto configured = Velkira::config().ui().theme.themes;
  ASSERT_EQ(VelkiraThemeManager::themes().size(), configured.size());
  ASSERT_GT(configured.size(), 1u);
  EXPECT_EQ(VelkiraThemeManager::themes()[0].id, "azul");
  EXPECT_EQ(VelkiraThemeManager::themes()[1].id, configured[1].id);
  EXPECT_EQ(VelkiraDeviceProfileManager::shared().baseDefaults().size(),
            Velkira::config().deviceProfiles.size());
  EXPECT_EQ(VelkiraI18n::currentLocale(), "ja");
  EXPECT_EQ(VelkiraI18n::translate("workspace.empty_placeholder", "x"), "利用可能なワークスペース");
  EXPECT_EQ(VelkiraOrientationManager::currentMode(), VelkiraOrientationMode::landscape)
      << "the stored mode over the configured default";
  ASSERT_TRUE(VelkiraAuth::currentUser().has_value());
  EXPECT_EQ(VelkiraAuth::currentUser()->displayName(), "Operadora");
  EXPECT_EQ(VelkiraDeviceProfileManager::shared().mode(), VelkiraDeviceProfileMode::manual);
  EXPECT_TRUE(VelkiraSystemNotifications::isInitialized());
  ASSERT_EQ(VelkiraSystemNotifications::registeredChannels().size(), 1u);
  EXPECT_EQ(VelkiraSystemNotifications::registeredChannels()[0].title, "Llamadas entrantes");
  EXPECT_FALSE(VelkiraSystemNotifications::globalEnabled());
  EXPECT_TRUE(std::filesystem::exists(env.db("tavrin_settings.db")));
}

TEST_F(VelkiraInitTest, AWronglyTypedSectionStopsTheStartUpWithAClearError) {
  writeRawAsset(R"({"ui": 5})");
  auto init = Velkira::init(assets);
  ASSERT_TRUE(testing_support::runUntil([&] { return init.isDone(); }));
  ASSERT_TRUE(init.isFailed());
  try {
    init.result();
  } catch (const VelkiraConfigError& e) {
    EXPECT_EQ(e.path(), "ui");
    EXPECT_NE(std::string(e.what()).find("La configuración no es válida: \"ui\""),
              std::string::npos)
        << e.what();
  } catch (...) {
    ADD_FAILURE() << "not a configuration error";
  }
  EXPECT_EQ(steps(), std::vector<Step>{Step::loadConfiguration}) << "nothing after the failure";
  EXPECT_FALSE(Velkira::isInitialized());
  EXPECT_FALSE(VelkiraStorage::isInitialized());
}

TEST_F(VelkiraInitTest, ADisabledNotificationsSectionLeavesTheServiceUninitialised) {
  writeAsset(
      R"({"systemNotifications": {"enabled": false, "channels": [{"id": "incoming_call"}]}})");
  awaitTask(Velkira::init(assets));
  EXPECT_EQ(steps(), kAllSteps);
  EXPECT_FALSE(VelkiraSystemNotifications::isInitialized());
  EXPECT_TRUE(VelkiraSystemNotifications::registeredChannels().empty());
}

TEST_F(VelkiraInitTest, TheWindowsDriverIsMadeOnlyWithBothIdentifiers) {
  struct Case {
    const char* name;
    const char* windows;
    bool ownDriver;
  } cases[] = {
      {"both", R"({"appUserModelId": "Tavrin.Connect", "guid": "0f0e"})", true},
      {"the model id alone", R"({"appUserModelId": "Tavrin.Connect"})", false},
  };
  for (const auto& c : cases) {
    resetServices();
    writeAsset(std::string(R"({"systemNotifications": {"windows": )") + c.windows + "}}");
    awaitTask(Velkira::init(assets));
    ASSERT_TRUE(VelkiraSystemNotifications::isInitialized()) << c.name;
    auto driver = std::dynamic_pointer_cast<VelkiraNativeNotificationDriver>(
        VelkiraSystemNotifications::driver());
    ASSERT_TRUE(driver) << c.name;
    EXPECT_EQ(driver->windowsAppUserModelId().has_value(), c.ownDriver) << c.name;
    EXPECT_EQ(driver->windowsAppName().has_value(), c.ownDriver) << c.name;
    if (c.ownDriver) {
      EXPECT_EQ(*driver->windowsAppName(), Velkira::config().appName);
    }
    env.restart();
  }
}

TEST_F(VelkiraInitTest, WithoutAnAssetTheBuiltInConfigurationApplies) {
  awaitTask(Velkira::init(assets));
  EXPECT_EQ(steps(), kAllSteps);
  EXPECT_EQ(Velkira::config().toJson(), VelkiraConfig::defaults().toJson());
}
