// The real program, started on a data directory that an earlier run left
// with lines and their central, registers them at a local kamailio: all of
// them, or all it can read, telling the operator which file it could not
// read; and it leaves what holds secrets the owner's alone. Whichever way it
// ends, it un-registers them first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "tests/support/file_modes.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/support/stored_lines.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui/x11_windows.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/velkira/storage/storage_test_env.h"

using namespace tavrin;
using engine_test::bindingsOf;
using testing_support::awaitTask;
using testing_support::Kamailio;
using testing_support::StorageTestEnv;
using testing_support::storeLines;

using testing_support::modeOf;

namespace {

namespace fs = std::filesystem;

// Every folder and file under root that others may open, with its mode.
std::vector<std::string> openToOthers(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if ((modeOf(it->path()) & 077) != 0 && !it->is_symlink()) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", modeOf(it->path()));
      out.push_back(it->path().string() + " " + mode);
    }
  }
  return out;
}

std::string textOf(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ProgramStart, RegistersTheStoredLinesAtKamailio) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady());

  {
    StorageTestEnv env;  // its home's XDG directories are the program's too
    storeLines(env, kamailio, {"ana", "beto"});

    testing_support::PeerProcess program({testing_support::bundleDir() + "/tavrin_connect"},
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

TEST(ProgramStart, OneUnreadableLineIsLeftOutTheOthersRegisterAndTheOperatorIsTold) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady());
  StorageTestEnv env;
  storeLines(env, kamailio, {"ana", "beto"});
  const fs::path settings = env.db("tavrin_settings.db");
  StorageTestEnv::query(settings,
                        "INSERT INTO sip_accounts (id, data, updated_at) VALUES "
                        "('acc-roto', 'no es JSON', '2025-01-01T00:00:00.000')");

  testing_support::PeerProcess program({testing_support::bundleDir() + "/tavrin_connect"},
                                       env.home.root().string(), "program.log");
  const bool bound = testing_support::waitUntil(
      [&] {
        return !program.running() ||
               (bindingsOf(kamailio, "acc-ana") == 1 && bindingsOf(kamailio, "acc-beto") == 1);
      },
      30000, 200);
  const bool told = testing_support::waitUntil(
      [&] {
        return program.output().find("Aviso: Una línea guardada en " + settings.string()) !=
               std::string::npos;
      },
      5000, 100);
  const bool stillRunning = program.running();
  program.stop(5000);
  EXPECT_TRUE(stillRunning) << program.output();
  EXPECT_TRUE(bound) << kamailio.rpc("ul.dump");
  EXPECT_TRUE(told) << program.output();
  EXPECT_EQ(StorageTestEnv::query(settings, "SELECT data FROM sip_accounts WHERE id = 'acc-roto'"),
            (std::vector<std::vector<std::string>>{{"no es JSON"}}));
}

TEST(ProgramStart, WhatHoldsSecretsIsTheOwnersAloneOnceALineHasRegistered) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady());
  StorageTestEnv env;
  storeLines(env, kamailio, {"ana"});
  // As an older version left them.
  const fs::path passwords = env.dataDir / FileSecretStore::kFileName;
  ::chmod(passwords.c_str(), 0644);
  ::chmod(env.dataDir.c_str(), 0755);
  const fs::path state = env.home.root() / "state" / "tavrin_connect";

  testing_support::PeerProcess program({testing_support::bundleDir() + "/tavrin_connect"},
                                       env.home.root().string(), "program.log");
  const bool bound = testing_support::waitUntil(
      [&] { return !program.running() || bindingsOf(kamailio, "acc-ana") == 1; }, 30000, 200);
  const bool stillRunning = program.running();
  EXPECT_TRUE(stillRunning) << program.output();
  EXPECT_TRUE(bound) << kamailio.rpc("ul.dump");

  // While it runs, and with the engine's log holding the registration.
  EXPECT_EQ(modeOf(passwords), 0600u);
  EXPECT_EQ(modeOf(env.dataDir), 0700u);
  EXPECT_EQ(modeOf(state), 0700u);
  const fs::path log = state / "linphone.log";
  EXPECT_EQ(modeOf(log), 0600u);
  EXPECT_NE(textOf(log).find("REGISTER"), std::string::npos) << "the engine writes its log there";
  // Everything the engine keeps: its folder in the data directory and the log folder.
  const fs::path engine = env.dataDir / "linphone";
  EXPECT_EQ(modeOf(engine), 0700u);
  EXPECT_EQ(openToOthers(engine), std::vector<std::string>{});
  EXPECT_EQ(openToOthers(state), std::vector<std::string>{});
  program.stop(5000);
  EXPECT_EQ(openToOthers(engine), std::vector<std::string>{}) << "nor after it ends";
  EXPECT_EQ(openToOthers(state), std::vector<std::string>{});
}

// Closing the window and SIGTERM (a logout, kill) both un-register every line
// before the program ends with status 0, so the central stops routing calls
// to a program that is gone.
TEST(ProgramExit, EveryWayOutUnregistersEveryLineFirst) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  struct Case {
    const char* how;
    std::function<void(testing_support::PeerProcess&)> ask;
  } cases[] = {
      {"window close button",
       [](testing_support::PeerProcess& p) {
         EXPECT_EQ(testing_support::closeWindowsOf(p.pid()), 1);
       }},
      {"SIGTERM", [](testing_support::PeerProcess& p) { ::kill(p.pid(), SIGTERM); }},
  };
  const std::vector<std::string> users = {"ana", "beto", "caro"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Kamailio kamailio("secreto");
    ASSERT_TRUE(kamailio.waitReady());
    StorageTestEnv env;
    storeLines(env, kamailio, users);
    auto bindings = [&] { return testing_support::boundLines(kamailio, users); };
    testing_support::PeerProcess program({testing_support::bundleDir() + "/tavrin_connect"},
                                         env.home.root().string(), "program.log");
    ASSERT_TRUE(testing_support::waitUntil([&] { return !program.running() || bindings() == 3; },
                                           30000, 200))
        << kamailio.rpc("ul.dump");
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return !testing_support::closableWindowsOf(program.pid()).empty(); }, 10000, 100));
    c.ask(program);
    // The program's own bound is 4 s; the rest is the process ending.
    const int status = program.waitExit(8000);
    EXPECT_EQ(status, 0) << program.output();
    EXPECT_EQ(bindings(), 0) << kamailio.rpc("ul.dump");
  }
}
