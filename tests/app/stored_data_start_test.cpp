// The program's start on data an earlier run left, with one stored file
// damaged: what can be read loads (and registers), the damaged data stays
// byte for byte even when the operator then saves, and the operator is told
// once which file it is: one warning, on stderr and as one "Error" entry.
#include "src/app_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/file_secret_store.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/diagnostics/data/startup_warnings_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/log_watch.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/data/velkira_data.h"

using namespace tavrin;
namespace fs = std::filesystem;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

namespace {

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void putBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that are no database and no JSON, the same every run.
std::string noise() {
  std::string bytes(16384, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
  return bytes;
}

SipAccountModel savedLine(const std::string& id) {
  SipAccount a;
  a.id = id;
  a.username = id.substr(4);
  a.domain = "127.0.0.1";
  return SipAccountModel(a, /*autoRegister=*/true, std::nullopt);
}

// One earlier run's data directory and the next start on it.
class EarlierRun {
 public:
  // The earlier run: two lines that register at start, their passwords in the
  // plain file, one call in the history.
  EarlierRun() {
    awaitTask(writePasswordStorageMode(true));
    auto repo =
        AccountRepository::create(std::make_shared<MemorySecretStore>(), createFileSecretStore(),
                                  [] { return platform::Task<bool>::ready(true); });
    for (const char* id : {"acc-ana", "acc-beto"}) {
      EXPECT_TRUE(awaitTask(repo->save(savedLine(id), std::string("secreto-") + id)).isSuccess());
    }
    awaitTask(VelkiraData::save(CallLogEntry(
        "llamada-1_1700000000000", "acc-ana", CallDirection::incoming, CallOutcome::answered,
        "sip:carla@127.0.0.1", "carla", std::nullopt, VelkiraDateTime::now(), 12, std::nullopt)));
    StorageTestEnv::settle();
  }
  ~EarlierRun() {
    testing_support::settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }

  // The next start: nothing in memory, the framework's load of the settings
  // store, then the services as the entry starts them.
  void start() {
    env.restart();
    awaitTask(VelkiraStorage::ensureInitialized());
    container.overrideWith(secretStoreProvider, [](platform::state::Ref&) {
      return std::shared_ptr<SecretStore>(std::make_shared<MemorySecretStore>());
    });
    testing_support::useEngine(container, engine);
    testing::internal::CaptureStderr();
    awaitTask(startAppServices(container));
    awaitTask(container.notifier(callHistoryProvider).firstLoad());
    testing_support::settleApp();
    stderrText = testing::internal::GetCapturedStderr();
  }

  std::vector<std::string> loadedIds() {
    std::vector<std::string> ids;
    for (const auto& m : container.read(accountsProvider)) ids.push_back(m.id());
    return ids;
  }
  std::vector<std::string> registeredIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, account] : engine->accounts()) ids.push_back(id);
    return ids;
  }
  std::vector<std::string> errorsNaming(const std::string& file) const {
    std::vector<std::string> out;
    for (const auto& m : log.lines("Error")) {
      if (m.find(file) != std::string::npos) out.push_back(m);
    }
    return out;
  }

  StorageTestEnv env;
  testing_support::LogWatch log;
  platform::state::Container container;
  std::shared_ptr<testing_support::FakeSipEngine> engine =
      std::make_shared<testing_support::FakeSipEngine>();
  std::string stderrText;
};

struct Damage {
  const char* what;
  const char* file;  // in the data directory
  // Damages the stored data and gives back how to read the damaged part.
  std::function<std::function<std::string()>(const StorageTestEnv&)> apply;
  // The lines that load, and those that register.
  std::vector<std::string> loaded;
  std::vector<std::string> registered;
};

const std::vector<Damage>& damages() {
  static const std::vector<Damage> list = {
      {"the settings database replaced by other bytes",
       "tavrin_settings.db",
       [](const StorageTestEnv& env) {
         const fs::path file = env.db("tavrin_settings.db");
         putBytes(file, noise());
         return std::function<std::string()>([file] { return bytesOf(file); });
       },
       {},
       {}},
      {"the password file cut short",
       "passwords.json",
       [](const StorageTestEnv& env) {
         const fs::path file = env.dataDir / FileSecretStore::kFileName;
         const std::string whole = bytesOf(file);
         putBytes(file, whole.substr(0, whole.size() / 2));
         return std::function<std::string()>([file] { return bytesOf(file); });
       },
       {"acc-ana", "acc-beto"},
       {}},
      {"one accounts row that is not JSON",
       "tavrin_settings.db",
       [](const StorageTestEnv& env) {
         const fs::path file = env.db("tavrin_settings.db");
         StorageTestEnv::query(file,
                               "INSERT INTO sip_accounts (id, data, updated_at) VALUES "
                               "('acc-roto', '{\"id\":\"acc-roto\",\"account\":', "
                               "'2025-01-01T00:00:00.000')");
         return std::function<std::string()>([file] {
           const auto rows = StorageTestEnv::query(
               file, "SELECT data, updated_at FROM sip_accounts WHERE id = 'acc-roto'");
           return rows.size() == 1 ? rows[0][0] + "|" + rows[0][1] : std::string("(gone)");
         });
       },
       {"acc-ana", "acc-beto"},
       {"acc-ana", "acc-beto"}},
  };
  return list;
}

}  // namespace

TEST(StartOnDamagedData, WhatCanBeReadLoadsTheDamagedFileStaysAndTheOperatorIsToldOnce) {
  for (const Damage& damage : damages()) {
    SCOPED_TRACE(damage.what);
    auto run = std::make_unique<EarlierRun>();

    const std::string file = (run->env.dataDir / damage.file).string();
    const auto damaged = damage.apply(run->env);
    const std::string before = damaged();
    run->start();

    EXPECT_EQ(run->loadedIds(), damage.loaded);
    EXPECT_EQ(run->registeredIds(), damage.registered);
    EXPECT_EQ(run->container.read(callHistoryProvider).size(), 1u)
        << "the history, in a file of its own, loads";

    const auto& warnings = run->container.read(startupWarningsProvider);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].file, file);
    EXPECT_NE(warnings[0].message.find(file), std::string::npos) << warnings[0].message;
    EXPECT_NE(warnings[0].message.find("quedó sin cambios"), std::string::npos);
    EXPECT_NE(run->stderrText.find("Aviso: " + warnings[0].message), std::string::npos)
        << run->stderrText;
    const auto errors = run->errorsNaming(file);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(run->log.lines("Error"));
    EXPECT_EQ(errors[0].rfind(warnings[0].message, 0), 0u) << errors[0];

    // The operator goes on working: a line saved with a new password.
    auto repo = run->container.read(accountRepositoryProvider);
    (void)awaitTask(repo->save(savedLine("acc-ana"), std::string("otra-clave")));
    testing_support::settleApp();
    EXPECT_TRUE(damaged() == before) << "the damaged data was changed";
    EXPECT_EQ(run->container.read(startupWarningsProvider).size(), 1u);
    EXPECT_EQ(run->errorsNaming(file).size(), 1u);
  }
}

TEST(StartupWarnings, EachFileIsReportedOnceWithItsDetailInTheLog) {
  testing_support::LogWatch log;
  StartupWarningsNotifier warnings;
  int changes = 0;
  auto listening = warnings.addListener([&](const auto&, const auto&) { ++changes; });
  testing::internal::CaptureStderr();
  warnings.reportUnreadableFile("/d/a.db", "No se pudo leer /d/a.db.", "SqlError(26)");
  warnings.reportUnreadableFile("/d/a.db", "Otra vez /d/a.db.", "SqlError(11)");
  warnings.reportUnreadableFile("/d/b.json", "No se pudo leer /d/b.json.", "");
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(warnings.state(), (std::vector<StartupWarning>{
                                  {"/d/a.db", "No se pudo leer /d/a.db."},
                                  {"/d/b.json", "No se pudo leer /d/b.json."},
                              }));
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(warnings.reported("/d/a.db"));
  EXPECT_FALSE(warnings.reported("/d/c.db"));
  EXPECT_EQ(log.lines("Error"), (std::vector<std::string>{
                                    "No se pudo leer /d/a.db. (SqlError(26))",
                                    "No se pudo leer /d/b.json.",
                                }));
  EXPECT_EQ(printed, "Aviso: No se pudo leer /d/a.db.\nAviso: No se pudo leer /d/b.json.\n");
}
