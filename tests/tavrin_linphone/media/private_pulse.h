#pragma once
// A PulseAudio server of the test's own: started on a private socket with one
// null sink ("Null Output") and one null source ("Null Input"), reached through
// PULSE_SERVER while the object lives, and stopped with it. Its home and
// runtime directory are private too.
//
// mediastreamer2's own sound layer connects to PulseAudio once per process and
// does not reconnect to a new server; the engine follows a server that
// restarts, which stop() and start() show. A program that shares one server
// among its tests keeps it for all of them.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <signal.h>

#include "tests/support/peer_process.h"
#include "tests/tavrin_linphone/scoped_env.h"

namespace media_test {

class PrivatePulse {
 public:
  // Started now, unless told to wait for start().
  explicit PrivatePulse(bool startNow = true)
      : home_("HOME", dir_.path()),
        runtime_("XDG_RUNTIME_DIR", makeRuntimeDir(dir_.path())),
        server_("PULSE_SERVER", "unix:" + dir_.path() + "/native") {
    if (startNow) start();
  }

  // A server on the same socket, with the same null devices.
  void start() {
    process_ = std::make_unique<testing_support::PeerProcess>(
        std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
            "--disallow-exit", "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
            "-L", "module-native-protocol-unix socket=" + dir_.path() + "/native auth-anonymous=1",
            "-L", "module-null-sink", "-L", "module-null-source"},
        dir_.path(), "pulseaudio-" + std::to_string(++starts_) + ".log");
  }
  // The server ends, as in a crash or a restart of the desktop's sound.
  void stop() {
    if (process_) process_->stop();
    process_.reset();
    std::filesystem::remove(dir_.path() + "/native");
  }
  // The server is frozen (SIGSTOP): its socket accepts a connection, and
  // nothing answers on it; resume() thaws it.
  void pause() {
    if (process_) ::kill(process_->pid(), SIGSTOP);
  }
  void resume() {
    if (process_) ::kill(process_->pid(), SIGCONT);
  }

  ~PrivatePulse() { resume(); }

  // Waits until the server answers a client.
  bool waitReady(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!process_ || !process_->running()) return false;
      if (std::filesystem::exists(dir_.path() + "/native") &&
          std::system("pactl info >/dev/null 2>&1") == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string log() const { return process_ ? process_->output() : ""; }

 private:
  static std::string makeRuntimeDir(const std::string& root) {
    const std::string dir = root + "/run";
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    return dir;
  }

  testing_support::TempDir dir_;
  ScopedEnv home_;
  ScopedEnv runtime_;
  ScopedEnv server_;
  std::unique_ptr<testing_support::PeerProcess> process_;
  int starts_ = 0;
};

}  // namespace media_test
