// The real program, started on a data directory that an earlier run left
// with two lines and their central, registers both lines at a local kamailio.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/file_secret_store.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "tavrin_linphone/src/linphone_sip_engine.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using engine_test::bindingsOf;
using testing_support::awaitTask;
using testing_support::Kamailio;
using testing_support::StorageTestEnv;

TEST(ProgramStart, RegistersTheStoredLinesAtKamailio) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady());

  {
    StorageTestEnv env;  // its home's XDG directories are the program's too
    Central c;
    c.id = "pbx-1";
    c.domain = "127.0.0.1";
    c.port = kamailio.port();
    auto centrals = CentralsNotifier::create();
    awaitTask(centrals->firstLoad());
    awaitTask(centrals->save(c));
    auto repo = AccountRepository::create(
        std::make_shared<MemorySecretStore>(),
        std::make_shared<FileSecretStore>((env.dataDir / FileSecretStore::kFileName).string()),
        [] { return platform::Task<bool>::ready(true); }, writePasswordStorageMode);
    ASSERT_TRUE(awaitTask(repo->setPlainStorage(true)).isSuccess());
    awaitTask(writePasswordStorageMode(true));
    for (const char* user : {"ana", "beto"}) {
      SipAccount a;
      a.id = std::string("acc-") + user;
      a.username = user;
      a.domain = c.domain;
      a.port = c.port;
      ASSERT_TRUE(awaitTask(repo->save(SipAccountModel(a, true, "pbx-1"), "secreto")).isSuccess());
    }
    StorageTestEnv::settle();

    testing_support::PeerProcess program({std::string(TAVRIN_BUNDLE_DIR) + "/tavrin_connect"},
                                         env.home.root().string(), "program.log");
    const bool bound = testing_support::waitUntil(
        [&] {
          return !program.running() ||
                 (bindingsOf(kamailio, "acc-ana") == 1 && bindingsOf(kamailio, "acc-beto") == 1);
        },
        30000, 200);
    const bool stillRunning = program.running();
    program.stop(5000);
    EXPECT_TRUE(stillRunning) << program.output();
    EXPECT_TRUE(bound) << kamailio.rpc("ul.dump");
  }
}
