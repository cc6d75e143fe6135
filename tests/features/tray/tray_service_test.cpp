// The tray service over a fake driver on the fake engine: configs applied
// only when they change, the two window settings passed on, clicks and menu
// choices, the close and minimize decisions, and quit turning close-to-tray
// off before the exit, and what the service does as the desktop's tray goes
// and comes back.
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
  void showWindow() override {
    log.push_back("show");
    hidden = false;
  }
  void hideWindow() override {
    log.push_back("hide");
    hidden = true;
  }
  void hideMinimizedWindow() override {
    log.push_back("hideMinimized");
    hidden = true;
  }
  bool windowHidden() const override { return hidden; }
  void dispose() override {}
  platform::Stream<TrayClick> clicks() const override { return clicks_.stream(); }
  platform::Stream<std::string> menuItemClicks() const override { return menu_.stream(); }
  void setWindowCallbacks(std::function<bool()> close, std::function<void()> minimized) override {
    onClose = std::move(close);
    onMinimized = std::move(minimized);
  }

  std::vector<TrayConfig> applied;
  std::vector<std::string> log;
  bool hidden = false;
  std::function<bool()> onClose;
  std::function<void()> onMinimized;
  platform::Broadcast<TrayClick> clicks_;
  platform::Broadcast<std::string> menu_;
};

// The desktop's tray as its watcher tells it, set by the test.
class SwitchableTrayHost : public TrayHostNotifier {
 public:
  using TrayHostNotifier::TrayHostNotifier;
  void set(bool present) { setState(present); }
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
    container.overrideWith(trayHostProvider, [this](platform::state::Ref&) {
      return std::shared_ptr<TrayHostNotifier>(host);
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
  std::shared_ptr<SwitchableTrayHost> host = std::make_shared<SwitchableTrayHost>(true);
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

// The tray goes away (its panel crashed or restarted): a window hidden in
// it comes back, since no icon is left to bring it back; one on screen is
// left alone. While no tray is there nothing keeps the window from closing;
// a tray that comes back gets the icon again and the window goes into it
// again.
TEST_F(TrayServiceTest, ATrayThatGoesGivesBackAHiddenWindowAndOneThatComesBackGetsTheIcon) {
  struct Case {
    const char* what;
    std::function<void(FakeTrayDriver&, platform::state::Container&)> windowGoes;
    bool shownWhenTheTrayGoes;
  };
  const std::vector<Case> cases = {
      {"closed into the tray", [](FakeTrayDriver& d, auto&) { EXPECT_TRUE(d.onClose()); }, true},
      {"minimized into the tray",
       [](FakeTrayDriver& d, platform::state::Container& c) {
         awaitTask(c.notifier(minimizeToTrayProvider).set(true));
         d.onMinimized();
       },
       true},
      // The native shell hides the window on a close itself, unseen by the service.
      {"hidden by the native shell", [](FakeTrayDriver& d, auto&) { d.hidden = true; }, true},
      {"on screen", [](FakeTrayDriver&, auto&) {}, false},
      {"minimized to the taskbar (minimize-to-tray off)",
       [](FakeTrayDriver& d, auto&) { d.onMinimized(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    driver->hidden = false;
    c.windowGoes(*driver, container);
    awaitTask(container.notifier(minimizeToTrayProvider).set(false));
    settleApp();
    driver->log.clear();
    driver->applied.clear();

    host->set(false);
    settleApp();
    EXPECT_EQ(driver->log, c.shownWhenTheTrayGoes ? std::vector<std::string>{"show"}
                                                  : std::vector<std::string>{});
    EXPECT_FALSE(driver->hidden);
    EXPECT_EQ(container.read(trayServiceProvider), nullptr) << "no tray, no tray service";
    EXPECT_FALSE(driver->onClose) << "nothing cancels a close: the window closes and the "
                                     "program ends, although close-to-tray is on";
    EXPECT_FALSE(driver->onMinimized);
    ASSERT_TRUE(container.read(closeToTrayProvider)) << "the stored setting stays";

    driver->log.clear();
    host->set(true);
    ASSERT_NE(container.read(trayServiceProvider), nullptr);
    settleApp();
    ASSERT_EQ(driver->applied.size(), 1u) << "the icon is put up again";
    EXPECT_EQ(driver->applied[0].tooltip, "Tavrin Diduzav · Sin líneas");
    EXPECT_EQ(driver->log, (std::vector<std::string>{"close=on", "minimize=off"}));
    ASSERT_TRUE(driver->onClose);
    EXPECT_TRUE(driver->onClose()) << "closing hides the window into the tray again";
    EXPECT_TRUE(driver->hidden);
  }
}

}  // namespace
}  // namespace tavrin
