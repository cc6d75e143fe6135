#include "tests/support/peer_process.h"
#include "tests/support/test_paths.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

bool portFree(int type, int port) {
  int fd = socket(AF_INET, type, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

int ephemeralPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace

int freePort() {
  for (int i = 0; i < 50; ++i) {
    const int port = ephemeralPort();
    if (portFree(SOCK_DGRAM, port) && portFree(SOCK_STREAM, port)) return port;
  }
  throw std::runtime_error("no free port on 127.0.0.1");
}

void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tavrin-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs, int pollMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}

PeerProcess::PeerProcess(std::vector<std::string> argv, std::string workDir, std::string logName,
                         std::optional<std::vector<std::string>> env)
    : logPath_(workDir + "/" + logName) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (auto& e : *env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  const int rc =
      posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("could not start " + argv[0]);
}

PeerProcess::~PeerProcess() {
  stop();
}

bool PeerProcess::running() {
  if (pid_ <= 0) return false;
  int st = 0;
  const pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    pid_ = -1;
    return false;
  }
  return true;
}

int PeerProcess::waitExit(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

void PeerProcess::stop(int graceMs) {
  if (!running()) return;
  kill(pid_, SIGTERM);
  if (waitExit(graceMs) == -1 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitExit(2000);
  }
}

std::string PeerProcess::output() const {
  std::ifstream in(logPath_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Sipp::Sipp(SippOptions options) : port_(options.localPort ? options.localPort : freePort()) {
  std::vector<std::string> argv = {
      "sipp",
      "-sf",
      testing_support::sourceDir() + "/tests/peers/" + options.scenario,
      "-i",
      "127.0.0.1",
      "-p",
      std::to_string(port_),
      "-t",
      options.transport,
      "-nostdin",
      "-trace_err"};
  for (const auto& [k, v] : options.keys) {
    argv.insert(argv.end(), {"-key", k, v});
  }
  argv.insert(argv.end(), options.extra.begin(), options.extra.end());
  if (!options.remote.empty()) argv.push_back(options.remote);
  process_ = std::make_unique<PeerProcess>(std::move(argv), dir_.path(), "sipp.out");
}

Kamailio::Kamailio(std::string password, std::vector<std::string> defines)
    : port_(freePort()) {
  const std::string listenUdp = "udp:127.0.0.1:" + std::to_string(port_);
  const std::string listenTcp = "tcp:127.0.0.1:" + std::to_string(port_);
  std::vector<std::string> argv = {"kamailio",
                                   "-f",
                                   testing_support::sourceDir() + "/tests/peers/kamailio.cfg",
                                   "-DD",
                                   "-E",
                                   "-m",
                                   "64",
                                   "-M",
                                   "8",
                                   "-l",
                                   listenUdp,
                                   "-l",
                                   listenTcp,
                                   "-Y",
                                   dir_.path(),
                                   "-P",
                                   dir_.file("kamailio.pid"),
                                   "-w",
                                   dir_.path(),
                                   "-A",
                                   "TEST_PASSWORD=\"" + password + "\"",
                                   "-A",
                                   "CTL_SOCKET=\"unix:" + dir_.file("kamailio_ctl") + "\""};
  for (std::string& define : defines) {
    argv.push_back("-A");
    argv.push_back(std::move(define));
  }
  process_ = std::make_unique<PeerProcess>(std::move(argv), dir_.path(), "kamailio.out");
}

bool Kamailio::waitReady(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!process_->running()) return false;
    // Bound ports mean the listeners are up.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string Kamailio::rpc(const std::string& command) {
  return rpc(std::vector<std::string>{command});
}

std::string Kamailio::rpc(const std::vector<std::string>& commandAndArguments) {
  std::vector<std::string> argv = {"kamcmd", "-s", "unix:" + dir_.file("kamailio_ctl")};
  argv.insert(argv.end(), commandAndArguments.begin(), commandAndArguments.end());
  PeerProcess kamcmd(std::move(argv), dir_.path(), "kamcmd.out");
  kamcmd.waitExit(10000);
  return kamcmd.output();
}

}  // namespace testing_support
