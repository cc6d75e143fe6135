// The report after a real run: a line registered with the real engine at a
// local kamailio, so the engine's own log files of the run are in it, and the
// line's password is in it in none of its forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "src/app_paths.h"
#include "tests/support/test_paths.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/diagnostics/data/session_files_io.h"
#include "src/features/diagnostics/presentation/diagnostic_actions.h"
#include "src/features/diagnostics/presentation/health_provider.h"
#include "tavrin_linphone/src/library_loader.h"
#include "tavrin_linphone/src/linphone_sip_engine.h"
#include "tests/support/app_container.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/engine_sandbox.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/tavrin_linphone/scoped_env.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::awaitTask;
using testing_support::runUntil;

namespace {

// A password a JSON writer and a URI writer both change: a quote, a
// backslash, characters a SIP header percent-encodes, one outside ASCII.
const std::string kPassword = "Cl@ve\"de;prueba\\ 9%ñ";
// The same as a kamailio configuration string.
const std::string kPasswordForKamailio = "Cl@ve\\\"de;prueba\\\\ 9%ñ";

std::string percentEncoded(const std::string& text, bool upper) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, upper ? "%%%02X" : "%%%02x", c);
      out += hex;
    }
  }
  return out;
}

// Every form the password may take in a log: as typed, JSON-escaped (with and
// without non-ASCII escaped), URI-escaped in either case.
std::vector<std::string> formsOf(const std::string& password) {
  auto quoted = [](const std::string& s) { return s.substr(1, s.size() - 2); };
  return {password, quoted(nlohmann::json(password).dump()),
          quoted(nlohmann::json(password).dump(-1, ' ', true)), percentEncoded(password, true),
          percentEncoded(password, false)};
}

}  // namespace

TEST(DiagnosticReportAfterARealRun, HoldsTheEngineLogAndThePasswordInNoForm) {
  testing_support::Kamailio kamailio(kPasswordForKamailio);
  ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  testing_support::StorageTestEnv env;
  ScopedEnv configHome("XDG_CONFIG_HOME", env.home.root().string() + "/config");
  ScopedEnv frameworks(kLinphoneEnvVar, testing_support::bundleDir() + "/lib");

  prepareEngineFolders(appDataDir() + "/linphone", sessionLogDir());
  auto engine = std::make_shared<LinphoneSipEngine>(
      appDataDir() + "/linphone", sessionLogDir(),
      LinphoneSipEngine::Options{.registrationTimeoutMs = 5000, .unregistrationTimeoutMs = 1500});
  {
    platform::state::Container container;
    container.overrideWith(sipEngineProvider, [engine](platform::state::Ref& ref) {
      return ownSipEngine(ref, engine);
    });
    testing_support::useKeyringOnly(container, std::make_shared<MemorySecretStore>());
    container.overrideWith(healthEnvironmentProvider, [](platform::state::Ref&) {
      return HealthEnvironment{[] {
                                 return platform::Task<VelkiraOsNotificationStatus>::ready(
                                     VelkiraOsNotificationStatus::unknown);
                               },
                               [] { return true; }};
    });

    SipAccount account = engine_test::line("acc-ana", kamailio.port(), "ana");
    auto repository = container.read(accountRepositoryProvider);
    ASSERT_TRUE(awaitTask(repository->save(SipAccountModel(account, true, std::nullopt), kPassword))
                    .isSuccess());
    awaitTask(container.notifier(accountsProvider).bootstrap(), 20000);
    ASSERT_TRUE(runUntil(
        [&] { return container.read(sipControllerProvider).isRegistered("acc-ana"); }, 10000))
        << kamailio.rpc("ul.dump");
    ASSERT_EQ(engine_test::bindingsOf(kamailio, "acc-ana"), 1) << kamailio.rpc("ul.dump");

    const std::string report = awaitTask(diagnosticReport(container), 20000);
    EXPECT_THAT(report, HasSubstr("ana@127.0.0.1:" + std::to_string(kamailio.port()) +
                                  " udp · registered\n"));
    EXPECT_THAT(report, HasSubstr("OK Motor SIP: liblinphone listo\n"));
    EXPECT_THAT(report, HasSubstr("\n== liblinphone ==\n--- linphone.log\n"));
    EXPECT_THAT(report, HasSubstr("REGISTER sip:127.0.0.1")) << "the engine's own log of the run";
    for (const std::string& form : formsOf(kPassword)) {
      EXPECT_THAT(report, Not(HasSubstr(form))) << form;
    }
    // Pieces of it either: the mask covers the whole password.
    EXPECT_THAT(report, Not(HasSubstr("prueba")));

    // The library writes the password in none of these forms at the levels
    // the engine asks for; a library that did (a debug build, a JSON dump of
    // its settings, a header it escapes) would add lines such as these to the
    // same file of the same run.
    {
      std::ofstream log(sessionLogDir() + "/linphone.log", std::ios::app);
      for (const std::string& form : formsOf(kPassword)) log << "auth-info passwd=" << form << "\n";
    }
    const std::string again = awaitTask(diagnosticReport(container), 20000);
    EXPECT_THAT(again, HasSubstr("auth-info passwd=********\n"));
    for (const std::string& form : formsOf(kPassword)) {
      EXPECT_THAT(again, Not(HasSubstr(form))) << form;
    }

    awaitTask(engine->dispose());
    container.dispose();
    platform::drainMicrotasks();
  }
}
