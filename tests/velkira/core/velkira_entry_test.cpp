// The application's entry with the framework's real start-up behind it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "tests/support/test_paths.h"
#include "platform/channel/binary_messenger.h"
#include "platform/core/debug.h"
#include "platform/view/app_binding.h"
#include "platform/view/app_host.h"
#include "platform/view/license_registry.h"
#include "platform/core/toolkit_errors.h"
#include "src/app_entry.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/scoped_env.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/auth/velkira_auth.h"
#include "velkira/src/core/velkira.h"
#include "velkira/src/i18n/velkira_i18n.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"

namespace fs = std::filesystem;

namespace {

class FakeHost : public platform::AppHost {
 public:
  const std::vector<std::string>& entryArguments() const override { return arguments_; }
  std::shared_ptr<platform::BinaryMessenger> messenger() override { return messenger_; }
  std::string assetsPath() const override { return testing_support::sourceDir(); }
  void setRoot(Gtk::Widget* root) override { roots.push_back(root); }
  void reportStartupFailure(const std::string& message) override { failures.push_back(message); }

  std::vector<Gtk::Widget*> roots;
  std::vector<std::string> failures;

 private:
  std::vector<std::string> arguments_;
  std::shared_ptr<platform::BinaryMessenger> messenger_ = platform::BinaryMessenger::create();
};

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

}  // namespace

TEST(AppEntryWithTheFramework, StartsUpOrEndsInTheReportedFailure) {
  struct Case {
    const char* name;
    const char* asset;  // nullptr: the application's own asset
    bool starts;
  } cases[] = {
      {"the application's configuration", nullptr, true},
      {"a configuration that cannot be read", R"({"ui": 5})", false},
  };
  for (const auto& c : cases) {
    testing_support::TempHome home;
    testing_support::TempDir noRuntime;
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnv runtime("XDG_RUNTIME_DIR", noRuntime.path());
    const fs::path assets = home.dir("bundle/data/app_assets");
    std::ifstream appAsset(testing_support::sourceDir() + "/assets/config/tavrin_config.json");
    const std::string appText(std::istreambuf_iterator<char>(appAsset), {});
    write(assets / "assets/config/tavrin_config.json", c.asset ? c.asset : appText);
    write(assets / "assets/fonts/OFL-Montserrat.txt", "OFL");
    write(assets / "assets/fonts/LICENSE-DejaVu.txt", "DejaVu");

    testing_support::StorageTestEnv::resetStatics();
    VelkiraFrameworkLink::reset();
    VelkiraSystemNotifications::resetForTesting();
    VelkiraAuth::resetForTesting();
    VelkiraI18n::resetForTesting();
    VelkiraDeviceProfileManager::shared().resetForTesting();
    platform::LicenseRegistry::reset();
    auto savedDebug = platform::setDebugSink([](const std::string&) {});
    auto savedError = platform::setUnhandledErrorSink([](const std::string&) {});
    auto savedToolkit =
        platform::setToolkitErrorHandler([](const platform::ToolkitErrorDetails&) {});
    FakeHost host;
    platform::AppBinding::attach(&host);
    const auto before = tavrin::DiagnosticLog::instance().size();

    tavrin::AppEntrySteps steps;
    const std::string assetDir = assets.string();
    steps.startFramework = [assetDir] { return Velkira::init(assetDir); };
    testing_support::awaitTask(tavrin::runAppEntry(std::move(steps)));
    testing_support::StorageTestEnv::settle();

    const auto all = tavrin::DiagnosticLog::instance().entries();
    std::vector<tavrin::DiagnosticEntry> entries(all.begin() + static_cast<long>(before),
                                                 all.end());
    ASSERT_FALSE(entries.empty()) << c.name;
    EXPECT_EQ(entries[0].toString().substr(13), "[App] Inicio (linux)") << c.name;
    int errors = 0;
    for (const auto& e : entries) errors += e.tag == "Error";
    const fs::path settingsDb = home.root() / "data/tavrin_connect/tavrin_settings.db";
    if (c.starts) {
      EXPECT_EQ(errors, 0) << c.name;
      EXPECT_EQ(host.roots.size(), 1u) << c.name;
      EXPECT_TRUE(host.failures.empty()) << c.name;
      ASSERT_TRUE(fs::exists(settingsDb)) << c.name;
      EXPECT_EQ(testing_support::StorageTestEnv::query(
                    settingsDb, "SELECT name FROM sqlite_master WHERE name = 'velkira_settings'"),
                (std::vector<std::vector<std::string>>{{"velkira_settings"}}))
          << c.name;
    } else {
      EXPECT_EQ(errors, 1) << c.name;
      EXPECT_TRUE(host.roots.empty()) << c.name;
      ASSERT_EQ(host.failures.size(), 1u) << c.name;
      EXPECT_NE(host.failures[0].find("\"ui\""), std::string::npos) << host.failures[0];
      EXPECT_FALSE(fs::exists(settingsDb)) << c.name;
    }

    platform::AppBinding::detach(&host);
    platform::setDebugSink(savedDebug);
    platform::setUnhandledErrorSink(savedError);
    platform::setToolkitErrorHandler(savedToolkit);
    platform::LicenseRegistry::reset();
    testing_support::StorageTestEnv::resetStatics();
    VelkiraFrameworkLink::reset();
    VelkiraSystemNotifications::resetForTesting();
    getVelkiraDatabaseFactory().setDatabasesPath("");
    platform::drainMicrotasks();
  }
}
