// healthChecksProvider gathers the checks' inputs from the running program,
// lives only while watched and computes again when what it shows changes.
#include "src/features/diagnostics/presentation/health_provider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "src/features/account/presentation/password_storage.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "tavrin_linphone/src/library_loader.h"
#include "tavrin_linphone/src/linphone_sip_engine.h"
#include "tests/features/diagnostics/presentation/health_checks_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/tavrin_linphone/scoped_env.h"

using namespace tavrin;
using diagnostics_test::HealthFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::awaitTask;
using testing_support::lineModel;
using testing_support::runUntil;

namespace {

class HealthProvider : public ::testing::Test, public HealthFixture {
 protected:
  // Watches the checks for the test's life and waits for the first result.
  const HealthChecksState& watchReady() {
    watching = container.listen(healthChecksProvider,
                                [](const HealthChecksState&, const HealthChecksState&) {});
    EXPECT_TRUE(runUntil([&] { return state().phase != HealthChecksState::Phase::computing; }));
    return state();
  }
  const HealthChecksState& state() { return container.read(healthChecksProvider); }
  HealthCheck check(const std::string& title) {
    for (const auto& c : state().checks) {
      if (c.title == title) return c;
    }
    ADD_FAILURE() << "no check " << title;
    return {};
  }
  platform::Subscription watching;
};

TEST_F(HealthProvider, GathersTheLinesTheirPasswordsTheDevicesAndTheDesktop) {
  startWith({{lineModel("a", {.label = "Recepción"}, {.autoRegister = true}), "clave-a"},
             {lineModel("b", {.label = "Caja"}, {.autoRegister = true}), std::nullopt},
             {lineModel("c", {.label = "Guardia"}, {.autoRegister = true}), "clave-c"}});
  engine->setRegistration("c", RegistrationState::failed("Sin respuesta de la central"));
  testing_support::settleApp();
  osStatus = VelkiraOsNotificationStatus::noService;

  ASSERT_EQ(watchReady().phase, HealthChecksState::Phase::ready) << state().error;
  const HealthCheck lines = check("Líneas");
  EXPECT_EQ(lines.level, HealthLevel::error);
  EXPECT_EQ(lines.detail,
            "1 de 3 no se pudo registrar:\nGuardia: Sin respuesta de la central\n"
            "1 con registro automático quedó sin registrar:\nCaja: no hay contraseña guardada");
  EXPECT_EQ(check("Notificaciones").level, HealthLevel::warning);
  EXPECT_EQ(check("Audio").detail, "1 micrófono, 1 de salida");
  EXPECT_EQ(check("Motor SIP").detail, "liblinphone listo");
  EXPECT_THAT(engine->commandsOf("audioDevices"), ElementsAre("audioDevices(true)"))
      << "the device list is rescanned";
}

TEST_F(HealthProvider, FailingDesktopAndDeviceQueriesDoNotFailTheChecks) {
  container.overrideWith(healthEnvironmentProvider, [](platform::state::Ref&) {
    return HealthEnvironment{[]() -> platform::Task<VelkiraOsNotificationStatus> {
                               throw std::runtime_error("sin bus");
                             },
                             [] { return true; }};
  });
  engine->failAlways("audioDevices", "No se pudo cargar liblinphone: falta");
  engine->engineStatus = {SipEngineStatus::State::failed, "No se pudo cargar liblinphone: falta"};
  ASSERT_EQ(watchReady().phase, HealthChecksState::Phase::ready) << state().error;
  EXPECT_EQ(check("Notificaciones").detail, "Activas");
  EXPECT_EQ(check("Audio").detail, "No se pudieron listar los dispositivos.");
  EXPECT_EQ(check("Motor SIP").level, HealthLevel::error);
  EXPECT_EQ(check("Motor SIP").detail, "No se pudo cargar liblinphone: falta");
}

TEST_F(HealthProvider, AnyOtherErrorFailsTheComputationWithItsText) {
  container.overrideWith(healthEnvironmentProvider, [](platform::state::Ref&) {
    return HealthEnvironment{[] {
                               return platform::Task<VelkiraOsNotificationStatus>::ready(
                                   VelkiraOsNotificationStatus::unknown);
                             },
                             []() -> bool { throw SipException("El motor SIP ya se cerró"); }};
  });
  ASSERT_EQ(watchReady().phase, HealthChecksState::Phase::failed);
  EXPECT_EQ(state().error, "El motor SIP ya se cerró");
  EXPECT_THROW(awaitTask(container.notifier(healthChecksProvider).checks()), SipException);
}

TEST_F(HealthProvider, RegistrationChangesComputeAgainOtherCallStateDoesNot) {
  startWith({{lineModel("a", {.label = "Recepción"}, {.autoRegister = true}), "clave-a"}});
  watchReady();
  EXPECT_EQ(check("Líneas").level, HealthLevel::ok);
  const int before = computations();

  engine->incomingCall("a", "sip:alguien@pbx");
  testing_support::settleApp();
  EXPECT_FALSE(container.read(sipControllerProvider).calls.empty());
  EXPECT_EQ(computations(), before) << "a new call is no reason to check again";

  engine->setRegistration("a", RegistrationState::failed("403 Forbidden"));
  testing_support::settleApp();
  ASSERT_TRUE(runUntil([&] { return state().phase == HealthChecksState::Phase::ready; }));
  EXPECT_EQ(computations(), before + 1);
  EXPECT_EQ(check("Líneas").level, HealthLevel::error);
  EXPECT_EQ(state().previousSummary, std::nullopt);
}

TEST_F(HealthProvider, ThePasswordStorageModeComputesAgain) {
  watchReady();
  EXPECT_EQ(check("Contraseñas SIP").level, HealthLevel::ok);
  const int before = computations();
  ASSERT_TRUE(awaitTask(container.notifier(plainPasswordStorageProvider).set(true)).isSuccess());
  ASSERT_TRUE(runUntil(
      [&] { return computations() > before && state().phase == HealthChecksState::Phase::ready; }));
  EXPECT_EQ(check("Contraseñas SIP").level, HealthLevel::warning);
}

TEST_F(HealthProvider, IsDiscardedOnceNothingWatchesIt) {
  watchReady();
  EXPECT_TRUE(container.contains(healthChecksProvider));
  watching.cancel();
  platform::drainMicrotasks();
  EXPECT_FALSE(container.contains(healthChecksProvider));

  watchReady();
  EXPECT_EQ(computations(), 2) << "a new watcher computes afresh";
}

TEST_F(HealthProvider, ARefreshKeepsTheSummaryUntilTheNewResult) {
  osStatus = VelkiraOsNotificationStatus::blocked;
  watchReady();
  auto gate = engine->pauseNext("audioDevices");
  container.notifier(healthChecksProvider).refresh();
  EXPECT_EQ(state().phase, HealthChecksState::Phase::computing);
  EXPECT_EQ(state().previousSummary, "2 cosas para revisar");
  EXPECT_TRUE(state().checks.empty());

  gate.complete();
  ASSERT_TRUE(runUntil([&] { return state().phase == HealthChecksState::Phase::ready; }));
  EXPECT_EQ(state().previousSummary, std::nullopt);
  EXPECT_EQ(healthSummary(state().checks), "2 cosas para revisar");
}

TEST_F(HealthProvider, AnOlderComputationFinishingLateIsIgnored) {
  auto slow = engine->pauseNext("audioDevices");
  watching = container.listen(healthChecksProvider,
                              [](const HealthChecksState&, const HealthChecksState&) {});
  engine->devices.clear();
  container.notifier(healthChecksProvider).refresh();
  ASSERT_TRUE(runUntil([&] { return state().phase == HealthChecksState::Phase::ready; }));
  EXPECT_EQ(check("Audio").level, HealthLevel::error);

  engine->devices = {{"x", "X", true, true}};
  slow.complete();
  testing_support::settleApp();
  EXPECT_EQ(check("Audio").level, HealthLevel::error) << "the newer result stays";
}

}  // namespace

// The engine itself, with its library directory pointed at an empty folder:
// the check says what the loader said, not that the library is ready.
TEST(HealthProviderOnTheRealEngine, AnEmptyLibraryFolderIsNotWorking) {
  testing_support::TempDir root;
  testing_support::TempDir empty;
  ScopedEnv home("HOME", root.path());
  ScopedEnv data("XDG_DATA_HOME", root.path() + "/data");
  ScopedEnv state("XDG_STATE_HOME", root.path() + "/state");
  ScopedEnv frameworks(kLinphoneEnvVar, empty.path());
  testing_support::StorageTestEnv env;
  platform::state::Container container;
  auto engine =
      std::make_shared<LinphoneSipEngine>(root.path() + "/data/linphone", root.path() + "/state");
  container.overrideWith(sipEngineProvider,
                         [engine](platform::state::Ref& ref) { return ownSipEngine(ref, engine); });
  testing_support::useKeyringOnly(container, std::make_shared<MemorySecretStore>());
  auto watching = container.listen(healthChecksProvider,
                                   [](const HealthChecksState&, const HealthChecksState&) {});
  const auto checks = awaitTask(container.notifier(healthChecksProvider).checks());
  ASSERT_FALSE(checks.empty());
  const HealthCheck& first = checks.front();
  EXPECT_EQ(first.title, "Motor SIP");
  EXPECT_EQ(first.level, HealthLevel::error);
  EXPECT_STREQ(badgeTextOf(first.level), "No anda");
  EXPECT_THAT(first.detail, StartsWith("No se pudo cargar liblinphone: "));
  EXPECT_THAT(first.detail, HasSubstr(empty.path()));
  EXPECT_EQ(engine->status().state, SipEngineStatus::State::failed);
  watching.cancel();
  awaitTask(engine->dispose());
  container.dispose();
  platform::drainMicrotasks();
}
