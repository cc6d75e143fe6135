// The real program, started as the operator starts it, on a fresh data
// directory: the framework's start-up runs to its end and the window appears.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peer_process.h"
#include "tests/support/test_paths.h"
#include "tests/velkira/notifications/fake_notification_server.h"
#include "tests/velkira/storage/storage_test_env.h"

extern char** environ;

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// Whether the process has a viewable top-level window titled "Tavrin Diduzav".
bool showsItsWindow(pid_t pid) {
  std::istringstream tree(run("xwininfo -root -tree 2>/dev/null"));
  std::string line;
  while (std::getline(tree, line)) {
    if (line.find("\"Tavrin Diduzav\"") == std::string::npos) continue;
    std::istringstream words(line);
    std::string id;
    words >> id;
    if (run("xprop -id " + id + " _NET_WM_PID 2>/dev/null").find("= " + std::to_string(pid)) ==
        std::string::npos) {
      continue;
    }
    if (run("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

TEST(ProgramStartUp, AFreshDataDirectoryGetsTheSettingsDatabaseAndTheWindowShows) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  TempDir dirs;
  for (const char* d : {"home", "data", "state"}) fs::create_directories(dirs.file(d));
  // A private session bus with a notification service, so the start-up's
  // notification step connects to something of the test's own.
  testing_support::PrivateSessionBus bus;
  testing_support::FakeNotificationServer server(bus.address());

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    if (kv.rfind("HOME=", 0) == 0 || kv.rfind("XDG_DATA_HOME=", 0) == 0 ||
        kv.rfind("XDG_STATE_HOME=", 0) == 0) {
      continue;
    }
    env.push_back(kv);
  }
  env.push_back("HOME=" + dirs.file("home"));
  env.push_back("XDG_DATA_HOME=" + dirs.file("data"));
  env.push_back("XDG_STATE_HOME=" + dirs.file("state"));
  env.push_back("NO_AT_BRIDGE=1");
  testing_support::PeerProcess program({testing_support::bundleDir() + "/tavrin_connect"},
                                       dirs.path(), "program.log", env);
  auto output = [&] { return program.output(); };
  auto running = [&] { return program.running(); };

  const bool shown = testing_support::waitUntil(
      [&] { return !running() || showsItsWindow(program.pid()); }, 30000);
  const bool stillRunning = running();
  const fs::path db = dirs.file("data/tavrin_connect/tavrin_settings.db");
  const bool dbThere = testing_support::waitUntil([&] { return fs::exists(db); }, 5000);

  program.stop(3000);

  EXPECT_TRUE(shown && stillRunning) << "the window shows only after the start-up\n" << output();
  ASSERT_TRUE(dbThere) << output();
  EXPECT_EQ(
      testing_support::StorageTestEnv::query(
          db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'velkira_settings'"),
      (std::vector<std::vector<std::string>>{{"velkira_settings"}}));
  EXPECT_EQ(output().find("Error"), std::string::npos) << output();
}
