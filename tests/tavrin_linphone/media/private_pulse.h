#pragma once
// A PulseAudio server of the test's own: started on a private socket with one
// null sink ("Null Output") and one null source ("Null Input"), reached through
// PULSE_SERVER while the object lives, and stopped with it. Its home and
// runtime directory are private too.
//
// The library's sound layer connects to PulseAudio once per process and does
// not reconnect to a new server, so one server serves a whole test program.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/peer_process.h"
#include "tests/tavrin_linphone/scoped_env.h"

namespace media_test {

class PrivatePulse {
 public:
  PrivatePulse()
      : home_("HOME", dir_.path()),
        runtime_("XDG_RUNTIME_DIR", makeRuntimeDir(dir_.path())),
        server_("PULSE_SERVER", "unix:" + dir_.path() + "/native"),
        process_(std::make_unique<testing_support::PeerProcess>(
            std::vector<std::string>{
                "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
                "--disallow-exit", "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
                "-L",
                "module-native-protocol-unix socket=" + dir_.path() + "/native auth-anonymous=1",
                "-L", "module-null-sink", "-L", "module-null-source"},
            dir_.path(), "pulseaudio.log")) {}

  // Waits until the server answers a client.
  bool waitReady(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!process_->running()) return false;
      if (std::filesystem::exists(dir_.path() + "/native") &&
          std::system("pactl info >/dev/null 2>&1") == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string log() const { return process_->output(); }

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
};

}  // namespace media_test
