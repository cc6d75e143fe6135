// The tray service over a fake driver on the fake engine: configs applied
// only when they change, the two window settings passed on, clicks and menu
// choices, the close and minimize decisions, and quit turning close-to-tray
// off before the exit.
#include <gtest/gtest.h>

#include "src/features/tray/data/tray_setting_notifier.h"
#include "src/features/tray/presentation/tray_service.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using namespace testing_support;

class FakeTrayDriver : public TrayDriver {
 public:
  platform::Task<void> apply(TrayConfig config) override {
    applied.push_back(std::move(config));
    return platform::Task<void>::ready();
  }
  platform::Task<bool> setCloseToTray(bool enabled) override {
    log.push_back(std::string("close=") + (enabled ? "on" : "off"));
    return platform::Task<bool>::ready(true);
  }
  platform::Task<bool> setMinimizeToTray(bool enabled) override {
    log.push_back(std::string("minimize=") + (enabled ? "on" : "off"));
    return platform::Task<bool>::ready(false);
  }
  void showWindow() override { log.push_back("show"); }
  void hideWindow() override { log.push_back("hide"); }
  void hideMinimizedWindow() override { log.push_back("hideMinimized"); }
  void dispose() override {}
  platform::Stream<TrayClick> clicks() const override { return clicks_.stream(); }
  platform::Stream<std::string> menuItemClicks() const override { return menu_.stream(); }
  void setWindowCallbacks(std::function<bool()> close, std::function<void()> minimized) override {
    onClose = std::move(close);
    onMinimized = std::move(minimized);
  }

  std::vector<TrayConfig> applied;
  std::vector<std::string> log;
  std::function<bool()> onClose;
  std::function<void()> onMinimized;
  platform::Broadcast<TrayClick> clicks_;
  platform::Broadcast<std::string> menu_;
};

class TrayServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useEngine(container, engine);
    container.overrideWith(
        trayDriverProvider,
        [this](platform::state::Ref&) -> std::shared_ptr<TrayDriver> { return driver; });
    container.overrideWith(trayQuitProvider, [this](platform::state::Ref&) {
      return std::function<void()>([this] { driver->log.push_back("quit"); });
    });
    // The desktop has a tray.
    container.overrideWith(trayHostProvider, [](platform::state::Ref&) {
      return std::make_shared<TrayHostNotifier>(true);
    });
  }
  void TearDown() override {
    container.dispose();
    settleApp();
  }
  TrayService& start() {
    auto& service = container.read(trayServiceProvider);
    settleApp();
    return *service;
  }

  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  std::shared_ptr<FakeTrayDriver> driver = std::make_shared<FakeTrayDriver>();
  platform::state::Container container;
};

TEST_F(TrayServiceTest, NoDriverNoService) {
  platform::state::Container plain;
  EXPECT_EQ(plain.read(trayServiceProvider), nullptr);
  plain.dispose();
}

TEST_F(TrayServiceTest, AppliesOnlyChangedConfigs) {
  start();
  ASSERT_EQ(driver->applied.size(), 1u);
  EXPECT_EQ(driver->applied[0].tooltip, "Tavrin Diduzav · Sin líneas");
  engine->incomingCall("", "sip:201@pbx.example", "Ana");
  settleApp();
  ASSERT_EQ(driver->applied.size(), 2u);
  EXPECT_EQ(driver->applied[1].tooltip, "Tavrin Diduzav · Sin líneas · sonando 1 llamada");
  EXPECT_EQ(driver->applied[1].iconAsset, "assets/icons/tray/tray_color_ringing.png");
  const auto before = driver->applied.size();
  engine->setRegistration("nobody", RegistrationState::unregistered());
  settleApp();
  EXPECT_EQ(driver->applied.size(), before) << "nothing the tray shows changed";
}

TEST_F(TrayServiceTest, WindowSettingsReachTheDriverAndDecideCloseAndMinimize) {
  start();
  EXPECT_EQ(driver->log, (std::vector<std::string>{"close=on", "minimize=off"}));
  ASSERT_TRUE(driver->onClose);
  EXPECT_TRUE(driver->onClose()) << "close-to-tray on: the close is cancelled";
  driver->onMinimized();
  EXPECT_EQ(driver->log.back(), "hide") << "minimize-to-tray off: nothing hides";

  awaitTask(container.notifier(closeToTrayProvider).set(false));
  awaitTask(container.notifier(minimizeToTrayProvider).set(true));
  settleApp();
  driver->log.clear();
  EXPECT_FALSE(driver->onClose()) << "close-to-tray off: the window closes";
  driver->onMinimized();
  EXPECT_EQ(driver->log, (std::vector<std::string>{"hideMinimized"}));
}

TEST_F(TrayServiceTest, ClicksShowTheWindowAndQuitTurnsCloseToTrayOffFirst) {
  start();
  driver->log.clear();
  driver->clicks_.add(TrayClick::left);
  driver->clicks_.add(TrayClick::right);
  driver->clicks_.add(TrayClick::doubleClick);
  driver->menu_.add("status");
  driver->menu_.add("show");
  settleApp();
  EXPECT_EQ(driver->log, (std::vector<std::string>{"show", "show", "show"}));
  driver->log.clear();
  driver->menu_.add("quit");
  settleApp();
  EXPECT_EQ(driver->log, (std::vector<std::string>{"close=off", "quit"}));
  EXPECT_TRUE(container.read(closeToTrayProvider)) << "the stored setting stays";
}

}  // namespace
}  // namespace tavrin
