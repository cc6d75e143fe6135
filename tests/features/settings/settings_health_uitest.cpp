// The health checks rest while nobody looks: the settings screen's summary
// and the status screen watch them only while they are on screen, so a
// registration change while the operator works in another section computes
// nothing (no audio device rescan), and coming back computes afresh.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/diagnostics/presentation/health_provider.h"
#include "src/features/diagnostics/widgets/health_screen.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/navigation/velkira_stack_controller.h"

namespace tavrin {
namespace {

using namespace testing_support;

class HealthAtRest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    VelkiraSystemNotifications::resetForTesting();
    useEngine(container, engine);
    // Each computation asks the desktop once: the count of computations.
    container.overrideWith(healthEnvironmentProvider, [this](platform::state::Ref&) {
      HealthEnvironment environment;
      environment.osStatus = [this] {
        ++computations;
        return platform::Task<VelkiraOsNotificationStatus>::ready(
            VelkiraOsNotificationStatus::unknown);
      };
      environment.notificationsEnabled = [] { return true; };
      return environment;
    });
    window = std::make_unique<UiWindow>(1280, 720);
    shell = std::make_unique<MainNavigationShell>(container);
    window->show(*shell);
  }
  void TearDown() override {
    shell.reset();
    window.reset();
    container.dispose();
    settleApp();
    VelkiraSystemNotifications::resetForTesting();
  }
  void settleAll() {
    settleApp();
    settle(*shell);
    settleApp();
  }
  // A registration change of some line, as the engine publishes it.
  void registrationChanges() {
    const std::size_t before = container.read(sipControllerProvider).registrations.size();
    engine->setRegistration("acc-" + std::to_string(++lines), RegistrationState::registered());
    settleAll();
    ASSERT_EQ(container.read(sipControllerProvider).registrations.size(), before + 1)
        << "the change reached the call state";
  }

  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<MainNavigationShell> shell;
  int computations = 0;
  int lines = 0;
};

TEST_F(HealthAtRest, OffScreenTheChecksAreGoneAndRegistrationsComputeNothing) {
  shell->goTo(AppSection::settings);
  settleAll();
  ASSERT_GE(computations, 1) << "the settings screen's summary computes the checks";
  int before = computations;
  registrationChanges();
  EXPECT_GT(computations, before) << "on screen, a registration change computes them again";

  shell->goTo(AppSection::lines);
  settleAll();
  EXPECT_FALSE(container.contains(healthChecksProvider)) << "nobody looks: the checks are gone";
  before = computations;
  registrationChanges();
  registrationChanges();
  EXPECT_EQ(computations, before) << "off screen, registrations compute nothing";

  shell->goTo(AppSection::settings);
  settleAll();
  EXPECT_GT(computations, before) << "back on screen, the checks are computed afresh";
  EXPECT_TRUE(container.contains(healthChecksProvider));
}

TEST_F(HealthAtRest, TheStatusScreenLeftOpenInSettingsRestsToo) {
  shell->goTo(AppSection::settings);
  settleAll();
  auto* tile = dynamic_cast<Gtk::Button*>(findByName(*shell, "Estado de la app"));
  ASSERT_NE(tile, nullptr);
  tile->clicked();
  settleAll();
  ASSERT_NE(findFirst<HealthScreen>(*shell, true), nullptr) << "the status screen is open";
  auto stack = shell->panelOf(AppSection::settings)->paneStack();
  ASSERT_EQ(stack->depth(), 2u);
  int before = computations;
  registrationChanges();
  EXPECT_GT(computations, before);

  shell->goTo(AppSection::contacts);
  settleAll();
  EXPECT_EQ(stack->depth(), 2u) << "still open in the settings stack";
  EXPECT_FALSE(container.contains(healthChecksProvider));
  before = computations;
  registrationChanges();
  EXPECT_EQ(computations, before);
}

}  // namespace
}  // namespace tavrin
