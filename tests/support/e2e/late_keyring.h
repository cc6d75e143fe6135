#pragma once
// A real gnome-keyring-daemon that a test starts and stops when it likes on a
// bus it already uses (the accessibility session's, where the program runs),
// as a desktop's keyring that comes up after the program at login:
//
//   LateKeyring keyring(AccessibilitySession::shared().busAddress());
//   SeededProgram program(env);          // no keyring yet
//   ...
//   ASSERT_TRUE(keyring.start());        // now it answers
//   keyring.lookup({"key", "sip_passwords", "folder", dir});
//
// Its files (the login keyring, unlocked with a test password) and its
// control folder live in a folder of its own that outlives stop(), so a
// second start() finds what the first one kept. Header only: only the e2e
// executables use it.
#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"

namespace testing_support {

class LateKeyring {
 public:
  static constexpr const char* kTestPassword = "clave-del-llavero";

  // servicesDir: the bus's folder of service files. Given, the keyring is
  // installed on that desktop: org.freedesktop.secrets can be asked for even
  // while the daemon is not running (the bus cannot start it: it answers as
  // a keyring that does not answer yet). Not given: while stopped, the
  // session has no keyring service at all.
  explicit LateKeyring(std::string busAddress, std::string servicesDir = {})
      : bus_(std::move(busAddress)), servicesDir_(std::move(servicesDir)) {
    if (servicesDir_.empty()) return;
    std::ofstream(serviceFile())
        << "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/false\n";
    reloadBus();
  }
  ~LateKeyring() {
    stop();
    if (servicesDir_.empty()) return;
    std::remove(serviceFile().c_str());
    reloadBus();
  }
  LateKeyring(const LateKeyring&) = delete;
  LateKeyring& operator=(const LateKeyring&) = delete;

  // Starts the daemon; true once it owns the secret service's name.
  bool start() {
    if (daemon_) return true;
    const std::string d = dir_.path();
    daemon_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{
            "sh", "-c",
            // exec: the daemon is the process itself, so that stop() ends it.
            "mkdir -p \"$D/run\" \"$D/control\" \"$D/data\" && chmod 700 \"$D/run\" && "
            "printf '%s' \"$TAVRIN_TEST_KEYRING_PASSWORD\" >\"$D/unlock\" && "
            "exec gnome-keyring-daemon --foreground --unlock --components=secrets "
            "--control-directory=\"$D/control\" <\"$D/unlock\""},
        d, "keyring-" + std::to_string(++starts_) + ".log", environment());
    if (waitUntil([this] { return owned(); }, 15000, 50)) return true;
    stop();
    return false;
  }

  // Ends the daemon (its name leaves the bus); its files stay.
  void stop() {
    if (!daemon_) return;
    daemon_->stop(3000);
    daemon_.reset();
    waitUntil([this] { return !owned(); }, 5000, 50);
  }

  bool running() const { return daemon_ != nullptr; }

  // secret-tool on the bus: the secret of the item with these attributes
  // (name, value, name, value ...), none when there is none.
  std::optional<std::string> lookup(const std::vector<std::string>& attributes) const {
    std::vector<std::string> argv = {"secret-tool", "lookup"};
    argv.insert(argv.end(), attributes.begin(), attributes.end());
    PeerProcess tool(std::move(argv), dir_.path(), "secret-tool-lookup.log", environment());
    if (tool.waitExit(10000) != 0) return std::nullopt;
    std::string out = tool.output();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // Deletes the items with these attributes, as another program would.
  bool clear(const std::vector<std::string>& attributes) const {
    std::vector<std::string> argv = {"secret-tool", "clear"};
    argv.insert(argv.end(), attributes.begin(), attributes.end());
    PeerProcess tool(std::move(argv), dir_.path(), "secret-tool-clear.log", environment());
    return tool.waitExit(10000) == 0;
  }

  // Stores secret under the attributes, as another program (or an older
  // version of this one) would.
  bool store(const std::string& label, const std::vector<std::string>& attributes,
             const std::string& secret) const {
    std::string command = "printf '%s' \"$SECRET\" | secret-tool store --label=\"$LABEL\"";
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      command += " \"$A" + std::to_string(i) + "\"";
    }
    std::vector<std::string> env = environment();
    env.push_back("SECRET=" + secret);
    env.push_back("LABEL=" + label);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      env.push_back("A" + std::to_string(i) + "=" + attributes[i]);
    }
    PeerProcess tool({"sh", "-c", command}, dir_.path(), "secret-tool-store.log", env);
    return tool.waitExit(10000) == 0;
  }

 private:
  // The test's environment with the daemon's own home, data and runtime
  // folders, on the bus.
  std::vector<std::string> environment() const {
    const std::string d = dir_.path();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const char* name : {"DBUS_SESSION_BUS_ADDRESS=", "HOME=", "XDG_DATA_HOME=",
                               "XDG_RUNTIME_DIR=", "XDG_CONFIG_HOME=", "D=",
                               "TAVRIN_TEST_KEYRING_PASSWORD="}) {
        if (entry.rfind(name, 0) == 0) replaced = true;
      }
      if (!replaced) env.push_back(entry);
    }
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_);
    env.push_back("HOME=" + d);
    env.push_back("XDG_DATA_HOME=" + d + "/data");
    env.push_back("XDG_CONFIG_HOME=" + d + "/config");
    env.push_back("XDG_RUNTIME_DIR=" + d + "/run");
    env.push_back("D=" + d);
    env.push_back(std::string("TAVRIN_TEST_KEYRING_PASSWORD=") + kTestPassword);
    return env;
  }

  std::string serviceFile() const { return servicesDir_ + "/org.freedesktop.secrets.service"; }

  void reloadBus() const {
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        bus_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection) return;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReloadConfig", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }

  bool owned() const {
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        bus_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    gboolean has = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &has);
      g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return has;
  }

  std::string bus_;
  std::string servicesDir_;
  TempDir dir_;
  std::unique_ptr<PeerProcess> daemon_;
  int starts_ = 0;
};

}  // namespace testing_support
