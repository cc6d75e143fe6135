#pragma once
// A container for the diagnostics' presentation tests: the fake engine, a
// keyring in memory, the framework started on a temporary home, and a desktop
// that answers what the test says.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/main_context.h"
#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/diagnostics/presentation/health_provider.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace diagnostics_test {

class HealthFixture {
 public:
  HealthFixture() {
    testing_support::useEngine(container, engine);
    testing_support::useKeyringOnly(container, keyring);
    container.overrideWith(tavrin::healthEnvironmentProvider, [this](platform::state::Ref&) {
      return tavrin::HealthEnvironment{
          [this] { return platform::Task<VelkiraOsNotificationStatus>::ready(osStatus); },
          [this] { return notificationsEnabled; }};
    });
    engine->devices = {{"mic", "Micrófono", true, false}, {"spk", "Parlante", false, true}};
  }
  ~HealthFixture() {
    testing_support::StorageTestEnv::settle();
    container.dispose();
    platform::drainMicrotasks();
  }

  // Stores the lines (with the passwords given) and loads them as at start-up,
  // registering the automatic ones that have a password.
  void startWith(
      const std::vector<std::pair<tavrin::SipAccountModel, std::optional<std::string>>>& lines) {
    auto repo = container.read(tavrin::accountRepositoryProvider);
    for (const auto& [model, password] : lines) {
      testing_support::awaitTask(repo->save(model, password));
    }
    testing_support::awaitTask(container.notifier(tavrin::accountsProvider).bootstrap());
    testing_support::settleApp();
  }

  int computations() const { return static_cast<int>(engine->commandsOf("audioDevices").size()); }

  testing_support::StorageTestEnv env;
  std::shared_ptr<testing_support::FakeSipEngine> engine =
      std::make_shared<testing_support::FakeSipEngine>();
  std::shared_ptr<tavrin::MemorySecretStore> keyring =
      std::make_shared<tavrin::MemorySecretStore>();
  VelkiraOsNotificationStatus osStatus = VelkiraOsNotificationStatus::unknown;
  bool notificationsEnabled = true;
  platform::state::Container container;
};

}  // namespace diagnostics_test
