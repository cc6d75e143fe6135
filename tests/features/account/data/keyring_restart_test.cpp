// The keyring store over a real gnome-keyring-daemon that is killed and
// started again while the store is in use, on a private session bus where
// the keyring can be started on demand (as a desktop's is): the store tells
// a keyring that went away as one that does not answer, and uses the new one
// as soon as it runs, without a new program.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/channel/plugin_registrar.h"
#include "platform/plugins/secret_storage_plugin.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/file_secret_store.h"
#include "src/features/account/data/secure_secret_store.h"
#include "tests/support/e2e/late_keyring.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace {

using testing_support::awaitTask;
using testing_support::StorageTestEnv;

constexpr int kRestartMs = 20000;

class RestartRegistrar : public platform::PluginRegistrar {
 public:
  std::shared_ptr<platform::BinaryMessenger> messenger() override { return messenger_; }
  Gtk::Widget* view() override { return nullptr; }
  void addPlugin(std::unique_ptr<platform::Plugin> plugin) override {
    plugins.push_back(std::move(plugin));
  }
  std::vector<std::unique_ptr<platform::Plugin>> plugins;

 private:
  std::shared_ptr<platform::BinaryMessenger> messenger_ = platform::BinaryMessenger::create();
};

// A private session bus on which org.freedesktop.secrets can be asked for
// (a service file names it) but does not start by itself: the keyring of a
// desktop that runs it, while it is not running.
class ActivatableBus {
 public:
  ActivatableBus() {
    const std::string d = dir_.path();
    std::ofstream(d + "/org.freedesktop.secrets.service")
        << "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/false\n";
    std::ofstream(d + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
        << d << "</listen>\n  <servicedir>" << d
        << "</servicedir>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n</busconfig>\n";
    daemon_ = std::make_unique<testing_support::PeerProcess>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address=1",
                                 "--config-file=" + d + "/bus.conf"},
        d, "bus.log");
    testing_support::waitUntil(
        [&] { return daemon_->output().find("unix:") != std::string::npos; }, 5000, 20);
    const std::string out = daemon_->output();
    const std::size_t start = out.find("unix:");
    if (start != std::string::npos) {
      address_ = out.substr(start, out.find_first_of("\r\n", start) - start);
    }
  }
  const std::string& address() const { return address_; }

 private:
  testing_support::TempDir dir_;
  std::unique_ptr<testing_support::PeerProcess> daemon_;
  std::string address_;
};

tavrin::SipAccountModel restartModel(const std::string& id) {
  tavrin::SipAccount a;
  a.id = id;
  a.domain = "pbx.example.org";
  a.username = id;
  return tavrin::SipAccountModel(a, true, std::nullopt);
}

std::string causeOf(const Result<void>& r) {
  if (!r.failure()) return {};
  try {
    if (auto e = r.failure()->cause().error()) std::rethrow_exception(e);
  } catch (const std::exception& e) {
    return std::string(" (") + e.what() + ")";
  }
  return {};
}

}  // namespace

TEST(KeyringRestart, AKeyringKilledAndStartedAgainIsUsedAgainWithoutANewProgram) {
  ActivatableBus bus;
  ASSERT_FALSE(bus.address().empty());
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  unsetenv("DISPLAY");
  // Held here so that the bus going away at the end does not end the process.
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(connection, nullptr) << bus.address() << ": " << (error ? error->message : "");
  g_dbus_connection_set_exit_on_close(connection, FALSE);

  testing_support::LateKeyring keyring(bus.address());
  ASSERT_TRUE(keyring.start());
  StorageTestEnv env;
  RestartRegistrar registrar;
  platform::SecretStoragePlugin::registerWithRegistrar(registrar);
  auto store = std::make_shared<tavrin::SecureSecretStore>(registrar.messenger());
  const std::string folder = env.dataDir.string();
  auto repo = tavrin::AccountRepository::create(store, tavrin::createFileSecretStore(),
                                                tavrin::readPasswordStorageMode,
                                                tavrin::writePasswordStorageMode, folder);
  auto stored = [&] {
    return keyring.lookup({"xdg:schema", "com.tavrin.diduzav.FolderSecret", "key",
                           "sip_passwords", "folder", folder});
  };
  ASSERT_TRUE(awaitTask(repo->save(restartModel("acc-1"), "uno"), kRestartMs).isSuccess());

  // Killed: told as a keyring that does not answer, not as one that refuses.
  keyring.stop();
  const auto refused = awaitTask(repo->save(restartModel("acc-1"), "dos"), kRestartMs);
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.failure()->message(), tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::silent));
  EXPECT_FALSE((repo->keyringState().reach == tavrin::KeyringReach::absent));

  // Started again: the next save lands in it.
  ASSERT_TRUE(keyring.start());
  const auto again = awaitTask(repo->save(restartModel("acc-1"), "tres"), kRestartMs);
  ASSERT_TRUE(again.isSuccess()) << again.toString() << causeOf(again);
  ASSERT_TRUE(stored());
  EXPECT_NE(stored()->find("tres"), std::string::npos);

  // Restarted with no use in between (the old session is stale): the same.
  keyring.stop();
  ASSERT_TRUE(keyring.start());
  const auto after = awaitTask(repo->save(restartModel("acc-1"), "cuatro"), kRestartMs);
  ASSERT_TRUE(after.isSuccess()) << after.toString() << causeOf(after);
  EXPECT_NE(stored().value_or("").find("cuatro"), std::string::npos);
  EXPECT_EQ(awaitTask(repo->readPassword("acc-1"), kRestartMs), "cuatro");

  keyring.stop();
  registrar.plugins.clear();
  g_clear_object(&connection);
}
