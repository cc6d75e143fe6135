#pragma once
// A private session bus with a real gnome-keyring-daemon on it, for tests that
// reach the desktop keyring. The bus has no service activation, so nothing
// else starts on it; the keyring lives in a temporary home and is unlocked
// with a test password. Everything runs in one process group that the
// destructor ends, so nothing is left running.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/peer_process.h"

namespace testing_support {

class KeyringSession {
 public:
  KeyringSession() {
    const std::string d = dir_.path();
    mkdir((d + "/run").c_str(), 0700);
    std::ofstream(d + "/bus.conf")
        << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)"
        << d << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    // The daemon stays in the foreground (in our process group); the bus
    // address is published only once the secret service owns its name.
    const std::string script =
        "printf '%s' \"$TAVRIN_TEST_KEYRING_PASSWORD\" | "
        "gnome-keyring-daemon --foreground --unlock --components=secrets >\"$D/keyring.log\" 2>&1 "
        "&\n"
        "for i in $(seq 1 200); do\n"
        "  if dbus-send --session --dest=org.freedesktop.DBus --print-reply /org/freedesktop/DBus "
        "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "
        "true; then\n"
        "    echo \"$DBUS_SESSION_BUS_ADDRESS\" >\"$D/bus.tmp\" && mv \"$D/bus.tmp\" \"$D/bus\"; "
        "break\n"
        "  fi\n"
        "  sleep 0.05\n"
        "done\n"
        "wait\n";
    std::vector<std::string> argv = {
        "dbus-run-session", "--config-file=" + d + "/bus.conf", "--", "sh", "-c", script};
    std::vector<std::string> envStrings = {"D=" + d,
                                           "HOME=" + d,
                                           "XDG_DATA_HOME=" + d + "/data",
                                           "XDG_RUNTIME_DIR=" + d + "/run",
                                           "PATH=" + env("PATH"),
                                           "TAVRIN_TEST_KEYRING_PASSWORD=clave-de-prueba"};
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (d + "/session.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("dbus-run-session no arrancó");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream bus(d + "/bus");
      if (bus && std::getline(bus, address_) && !address_.empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    throw std::runtime_error("el llavero de prueba no arrancó");
  }

  ~KeyringSession() { stop(); }
  KeyringSession(const KeyringSession&) = delete;
  KeyringSession& operator=(const KeyringSession&) = delete;

  const std::string& busAddress() const { return address_; }
  const std::string& home() const { return dir_.path(); }

 private:
  static std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid_, SIGKILL);  // whatever of the group is still there
    waitpid(pid_, &status, WNOHANG);
    pid_ = -1;
  }

  TempDir dir_;
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace testing_support
