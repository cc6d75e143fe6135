// The program itself, started as the operator starts it, under the test display.
//
// Most cases lay out a private bundle: a copy of tavrin_connect with lib/
// holding the real libtavrin_platform.so and, as libtavrin_app.so, a stand-in
// application that reports what it sees (tests/shell/fake_app). The last case
// starts the real bundle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/peer_process.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui/x11_windows.h"

extern char** environ;

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// One start of the program with the test's environment plus some variables;
// stopped (SIGTERM, then SIGKILL) if still running when it goes.
class Program {
 public:
  Program(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
          std::string log)
      : log_(std::move(log)) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      const auto eq = kv.find('=');
      if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : all) envStrings.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() { stop(); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      pid_ = -1;
      return false;
    }
    return true;
  }
  // The exit status, or -1 when it is still running after timeoutMs.
  int waitExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }
  void stop() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (waitExit(3000) == -1 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitExit(3000);
    }
  }
  std::string output() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string log_;
};

// Private directories for one start; NO_AT_BRIDGE keeps the accessibility bus out of it.
std::map<std::string, std::string> privateEnv(const TempDir& dir) {
  return {{"HOME", dir.file("home")},
          {"XDG_DATA_HOME", dir.file("data")},
          {"XDG_STATE_HOME", dir.file("state")},
          {"NO_AT_BRIDGE", "1"}};
}

using Report = std::multimap<std::string, std::string>;

std::string value(const Report& r, const std::string& key) {
  auto it = r.find(key);
  return it == r.end() ? "(missing)" : it->second;
}

struct Bundle {
  TempDir root;
  std::string exe() const { return root.file("bundle/tavrin_connect"); }
  std::string report() const { return root.file("report.txt"); }

  Bundle(const std::string& appLibrary, bool withIcon) {
    const fs::path b = root.file("bundle");
    fs::create_directories(b / "lib");
    fs::copy_file((testing_support::binaryDir() + "/" TAVRIN_CONNECT_REL), b / "tavrin_connect");
    fs::permissions(b / "tavrin_connect", fs::perms::owner_all, fs::perm_options::add);
    fs::create_symlink(testing_support::bundleDir() + "/lib/libtavrin_platform.so",
                       b / "lib/libtavrin_platform.so");
    if (!appLibrary.empty()) fs::create_symlink(appLibrary, b / "lib/libtavrin_app.so");
    if (withIcon) {
      fs::create_directories(b / "data/app_assets/assets/icons");
      fs::copy_file(testing_support::sourceDir() + "/assets/icons/app_icon.png",
                    b / "data/app_assets/assets/icons/app_icon.png");
    }
    for (const char* d : {"home", "data", "state"}) fs::create_directories(root.file(d));
  }

  std::unique_ptr<Program> start(const std::string& scenario, std::vector<std::string> args = {}) {
    auto env = privateEnv(root);
    env["TAVRIN_FAKE_APP_SCENARIO"] = scenario;
    env["TAVRIN_FAKE_APP_REPORT"] = report();
    args.insert(args.begin(), exe());
    return std::make_unique<Program>(args, env, root.file("program.log"));
  }

  Report readReport() const {
    Report r;
    std::ifstream in(report());
    std::string line;
    while (std::getline(in, line)) {
      const auto eq = line.find('=');
      if (eq != std::string::npos) r.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return r;
  }
};

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// The viewable top-level windows titled "Tavrin Diduzav" of one process, as
// the X server sees them: "WIDTHxHEIGHT" for each.
std::vector<std::string> shownWindowsOf(pid_t pid) {
  std::vector<std::string> sizes;
  std::istringstream tree(run("xwininfo -root -tree 2>/dev/null"));
  std::string line;
  while (std::getline(tree, line)) {
    if (line.find("\"Tavrin Diduzav\"") == std::string::npos) continue;
    std::istringstream words(line);
    std::string id;
    words >> id;
    const std::string props = run("xprop -id " + id + " _NET_WM_PID 2>/dev/null");
    if (props.find("= " + std::to_string(pid)) == std::string::npos) continue;
    const std::string info = run("xwininfo -id " + id + " 2>/dev/null");
    if (info.find("IsViewable") == std::string::npos) continue;
    auto field = [&](const std::string& name) {
      const auto at = info.find(name);
      return at == std::string::npos
                 ? std::string("?")
                 : info.substr(at + name.size(), info.find('\n', at) - at - name.size());
    };
    sizes.push_back(field("Width: ") + "x" + field("Height: "));
  }
  return sizes;
}

}  // namespace

TEST(Shell, OpensTheMainWindowOnceTheApplicationHasAFrameAndEndsWhenItCloses) {
  struct Case {
    bool icon;
    const char* expectIcon;
  } cases[] = {{true, "yes"}, {false, "no"}};
  for (const auto& c : cases) {
    Bundle bundle((testing_support::binaryDir() + "/" TAVRIN_FAKE_APP_REL), c.icon);
    auto program = bundle.start("window", {"a", "b"});
    const int status = program->waitExit(20000);
    const auto r = bundle.readReport();
    EXPECT_EQ(status, 0) << program->output();
    EXPECT_EQ(value(r, "args"), "2:a|b") << "the entry gets the arguments after the program name";
    EXPECT_EQ(value(r, "visible_at_entry"), "0");
    EXPECT_EQ(value(r, "shown"), "1");
    EXPECT_EQ(value(r, "title"), "Tavrin Diduzav");
    EXPECT_EQ(value(r, "titlebar"), "none")
        << "X11 without GNOME Shell: the window manager's title bar";
    EXPECT_EQ(value(r, "default_size"), "1280x720");
    EXPECT_EQ(value(r, "icon"), c.expectIcon);
    EXPECT_EQ(value(r, "root_in_view"), "yes");
    EXPECT_EQ(value(r, "closing"), "1");
  }
}

TEST(Shell, WindowChannelAnswersAndTheCloseRule) {
  Bundle bundle((testing_support::binaryDir() + "/" TAVRIN_FAKE_APP_REL), true);
  auto program = bundle.start("channel");
  const int status = program->waitExit(30000);
  const auto r = bundle.readReport();
  const std::pair<const char*, const char*> expected[] = {
      {"setCloseToTray(true)", "success-null"},
      {"hidden_after_close", "1"},
      {"setCloseToTray(1)", "not-implemented"},
      {"setCloseToTray(\"true\")", "not-implemented"},
      {"setCloseToTray()", "not-implemented"},
      {"showWindow", "not-implemented"},
      {"setMinimizeToTray(true)", "not-implemented"},
      {"hidden_after_second_close", "1"},  // the refused calls changed nothing
      {"setCloseToTray(false)", "success-null"},
      {"closing", "1"},
  };
  for (const auto& [key, want] : expected) EXPECT_EQ(value(r, key), want) << key;
  EXPECT_EQ(status, 0) << "after false the close ends the program\n" << program->output();
}

TEST(Shell, AFailedStartShowsAnErrorDialogAndEndsWithStatusOne) {
  Bundle bundle((testing_support::binaryDir() + "/" TAVRIN_FAKE_APP_REL), true);
  auto program = bundle.start("fail");
  const int status = program->waitExit(20000);
  const auto r = bundle.readReport();
  EXPECT_EQ(value(r, "dialog"), "1");
  EXPECT_EQ(value(r, "main_window_visible"), "0");
  EXPECT_EQ(value(r, "dialog_text"), "No se pudo iniciar Tavrin Diduzav");
  EXPECT_EQ(value(r, "dialog_secondary"), "La configuración no se pudo leer");
  // Spanish whatever the desktop's locale (the test runs in the C locale).
  EXPECT_EQ(value(r, "dialog_button"), "Cerrar");
  EXPECT_EQ(r.count("dialog_button"), 1u);
  EXPECT_EQ(value(r, "first_entry"), "[App] Inicio (linux)");
  EXPECT_EQ(value(r, "error_entry"), "La configuración no se pudo leer");
  EXPECT_EQ(r.count("error_entry"), 1u);
  EXPECT_EQ(status, 1) << program->output();
}

// Every way out waits for the application's exit handler and ends with status 0.
TEST(Shell, EveryWayOutLetsTheApplicationFinishAndEndsWithStatusZero) {
  struct Case {
    const char* how;
    std::function<void(Program&)> ask;
  } cases[] = {
      {"window close button",
       [](Program& p) { EXPECT_EQ(testing_support::closeWindowsOf(p.pid()), 1); }},
      {"SIGTERM", [](Program& p) { kill(p.pid(), SIGTERM); }},
      {"SIGINT", [](Program& p) { kill(p.pid(), SIGINT); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Bundle bundle((testing_support::binaryDir() + "/" TAVRIN_FAKE_APP_REL), false);
    auto program = bundle.start("exit");
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return value(bundle.readReport(), "ready") == "1"; }, 20000, 50))
        << program->output();
    c.ask(*program);
    const int status = program->waitExit(10000);
    const auto r = bundle.readReport();
    EXPECT_EQ(value(r, "exit_requested"), "1");
    EXPECT_EQ(value(r, "exit_prepared"), "1")
        << "the program ended before the application was ready";
    EXPECT_EQ(r.count("exit_requested"), 1u);
    EXPECT_EQ(status, 0) << program->output();
  }
}

// Not a unique application: a second start is its own instance. (On other
// data: a second start on the same data ends and brings the first one
// forward, tests/app.)
TEST(Shell, TheRealBundleStartsTwoIndependentWindows) {
  TempDir dirs, otherDirs;
  for (const char* d : {"home", "data", "state/tavrin_connect"}) {
    fs::create_directories(dirs.file(d));
    fs::create_directories(otherDirs.file(d));
  }
  std::ofstream(dirs.file("state/tavrin_connect/linphone.log")) << "de la sesión anterior";
  const std::string exe = testing_support::bundleDir() + "/tavrin_connect";
  Program first({exe, "a", "b"}, privateEnv(dirs), dirs.file("first.log"));
  Program second({exe}, privateEnv(otherDirs), otherDirs.file("second.log"));

  std::vector<std::string> firstSizes, secondSizes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    firstSizes = shownWindowsOf(first.pid());
    secondSizes = shownWindowsOf(second.pid());
    if (!firstSizes.empty() && !secondSizes.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(first.running()) << first.output();
  EXPECT_TRUE(second.running()) << "a second start is its own instance\n" << second.output();
  EXPECT_EQ(firstSizes, std::vector<std::string>{"1280x720"}) << first.output();
  EXPECT_EQ(secondSizes, std::vector<std::string>{"1280x720"}) << second.output();
  // The previous session's log is gone; the engine's log of this session may
  // already be there, made owner-only before the library writes to it.
  const std::string log = dirs.file("state/tavrin_connect/linphone.log");
  if (fs::exists(log)) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("de la sesión anterior"), std::string::npos)
        << "the previous session's logs are gone";
    EXPECT_EQ(fs::status(log).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
  }
  EXPECT_TRUE(fs::is_directory(dirs.file("data/tavrin_connect")));
}
