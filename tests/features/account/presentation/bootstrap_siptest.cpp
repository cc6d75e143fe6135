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
#include "tests/velkira/storage/storage_test_env.h"

extern char** environ;

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::Kamailio;
using testing_support::StorageTestEnv;

namespace {

int bindingsOf(Kamailio& kamailio, const std::string& accountId) {
  const std::string dump = kamailio.rpc("ul.dump");
  const std::string needle = ";zline=" + LinphoneSipEngine::lineParamValue(accountId);
  int count = 0;
  for (std::size_t at = dump.find(needle); at != std::string::npos;
       at = dump.find(needle, at + 1)) {
    const char next = at + needle.size() < dump.size() ? dump[at + needle.size()] : ';';
    if (next == ';' || next == '>' || next == '\n') ++count;
  }
  return count;
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return true;
}

}  // namespace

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

    std::string exe = std::string(TAVRIN_BUNDLE_DIR) + "/tavrin_connect";
    std::vector<char*> argv = {exe.data(), nullptr};
    const std::string log = (env.home.root() / "program.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    auto running = [&] { return waitpid(pid, nullptr, WNOHANG) == 0; };

    const bool bound = waitFor(
        [&] {
          return !running() ||
                 (bindingsOf(kamailio, "acc-ana") == 1 && bindingsOf(kamailio, "acc-beto") == 1);
        },
        30000);
    const bool stillRunning = running();
    if (stillRunning) {
      kill(pid, SIGTERM);
      if (!waitFor([&] { return !running(); }, 5000)) kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(stillRunning);
    EXPECT_TRUE(bound) << kamailio.rpc("ul.dump");
  }
}
