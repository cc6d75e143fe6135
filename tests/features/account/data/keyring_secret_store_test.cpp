// The keyring store and the repository against a real gnome-keyring-daemon on a
// private session bus, through the secret-storage plug-in.
#include "src/features/account/data/secure_secret_store.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/channel/plugin_registrar.h"
#include "platform/plugins/secret_storage_plugin.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/file_secret_store.h"
#include "src/features/account/data/password_vault.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "tests/platform/plugins/keyring_session.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using tavrin::AccountRepository;
using tavrin::SecureSecretStore;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;
namespace fs = std::filesystem;

namespace {

// Wait given to awaitTask where a call may go through to the keyring, 20 seconds; calls that stay
// off the bus keep the default.
constexpr int kKeyringMs = 20000;

// Gives the plug-in what it asks of its host: a messenger, no widget, and an owner. addPlugin
// takes over the pointer, so a plug-in lives as long as the registrar unless the vector is
// cleared.
class TestRegistrar : public platform::PluginRegistrar {
 public:
  std::shared_ptr<platform::BinaryMessenger> messenger() override { return messenger_; }
  Gtk::Widget* view() override { return nullptr; }
  void addPlugin(std::unique_ptr<platform::Plugin> plugin) override {
    plugins.push_back(std::move(plugin));
  }
  std::vector<std::unique_ptr<platform::Plugin>> plugins;

 private:
  // Made once and handed out by messenger(), so the plug-in and the store meet on the same object.
  std::shared_ptr<platform::BinaryMessenger> messenger_ = platform::BinaryMessenger::create();
};

// The id serves as username too; tests pass the password to save, or leave it out by saving the
// model alone.
tavrin::SipAccountModel keyringModel(const std::string& id) {
  tavrin::SipAccount a;
  a.id = id;
  a.domain = "pbx.example.org";
  a.username = id;
  return tavrin::SipAccountModel(a, true, std::nullopt);
}

// Set when the suite below starts and left true after its teardown, because GLib's shared bus
// connection belongs to the process and a new address would not replace it.
bool startedKeyringInThisProcess = false;

// The plug-in on a messenger of its own and a keyring store that talks to it.
struct WithPlugin {
  // The plug-in registers first, so it is already on the messenger when the store gets it.
  WithPlugin() {
    platform::SecretStoragePlugin::registerWithRegistrar(registrar);
    store = std::make_shared<SecureSecretStore>(registrar.messenger());
  }
  // Declared before the store, so it is destroyed after it and the plug-in is there for as long as
  // the store is.
  TestRegistrar registrar;
  std::shared_ptr<SecureSecretStore> store;
};

// Each test gets a new registrar, plug-in and store from WithPlugin, while the daemon and the bus
// connection are static and serve the whole suite. Items in the keyring therefore outlive a test,
// which is why SetUp clears the vault's key.
struct KeyringStoreTest : ::testing::Test, WithPlugin {
  static void SetUpTestSuite() {
    startedKeyringInThisProcess = true;
    keyring = new testing_support::KeyringSession();
    // Has to be in the environment before g_bus_get_sync, which takes the address from there when
    // it opens the shared connection.
    setenv("DBUS_SESSION_BUS_ADDRESS", keyring->busAddress().c_str(), 1);
    // Held here so that the test bus going away does not end the process.
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    g_dbus_connection_set_exit_on_close(bus, FALSE);
  }
  static void TearDownTestSuite() {
    // The session ends while the connection is still held with exit-on-close off; the reference is
    // dropped after that.
    delete keyring;
    keyring = nullptr;
    g_clear_object(&bus);
  }
  void SetUp() override {
    // Each test starts with nothing under the vault's key.
    awaitTask(store->remove(tavrin::kVaultKey), kKeyringMs);
  }

  // Created and deleted by the suite's hooks, so the daemon's end does not depend on static
  // destruction at exit.
  static testing_support::KeyringSession* keyring;
  static GDBusConnection* bus;
};
testing_support::KeyringSession* KeyringStoreTest::keyring = nullptr;
GDBusConnection* KeyringStoreTest::bus = nullptr;

}  // namespace

TEST_F(KeyringStoreTest, StoresReadsReplacesAndDeletes) {
  EXPECT_FALSE(awaitTask(store->read("sip_passwords"), kKeyringMs));
  // The ñ also checks that text outside ASCII comes back from the daemon unchanged.
  awaitTask(store->write("sip_passwords", R"({"acc-1":"contraseña"})"), kKeyringMs);
  EXPECT_TRUE(awaitTask(store->read("sip_passwords"), kKeyringMs) ==
              std::optional<std::string>(R"({"acc-1":"contraseña"})"));
  // A second write under the same key replaces the value. The single remove below must then leave
  // nothing to read, so no older item may be left beside the new one.
  awaitTask(store->write("sip_passwords", R"({"acc-1":"otra"})"), kKeyringMs);
  EXPECT_TRUE(awaitTask(store->read("sip_passwords"), kKeyringMs) ==
              std::optional<std::string>(R"({"acc-1":"otra"})"));
  awaitTask(store->remove("sip_passwords"), kKeyringMs);
  EXPECT_FALSE(awaitTask(store->read("sip_passwords"), kKeyringMs));
  awaitTask(store->remove("sip_passwords"), kKeyringMs);  // not there: no error
}

TEST_F(KeyringStoreTest, TheRepositoryKeepsPasswordsInTheKeyring) {
  StorageTestEnv env;
  auto repo = AccountRepository::create(store, tavrin::createFileSecretStore());
  ASSERT_TRUE(awaitTask(repo->save(keyringModel("acc-1"), "uno"), kKeyringMs).isSuccess());
  ASSERT_TRUE(awaitTask(repo->save(keyringModel("acc-2"), "dos"), kKeyringMs).isSuccess());
  // The repository was given a file store as well, but in keyring mode it must leave it unused.
  EXPECT_FALSE(fs::exists(env.dataDir / "passwords.json"));

  // A new repository after the restart has no vault in memory, so the password it reads has to
  // come from the keyring.
  env.restart();
  repo = AccountRepository::create(store, tavrin::createFileSecretStore());
  EXPECT_TRUE(awaitTask(repo->readPassword("acc-1"), kKeyringMs) ==
              std::optional<std::string>("uno"));
  ASSERT_TRUE(awaitTask(repo->remove("acc-1"), kKeyringMs).isSuccess());
  // acc-1 went first and left acc-2 in the vault; this removal empties it, and the item is deleted
  // instead of being kept as an empty object.
  ASSERT_TRUE(awaitTask(repo->remove("acc-2"), kKeyringMs).isSuccess());
  EXPECT_FALSE(awaitTask(store->read("sip_passwords"), kKeyringMs)) << "the empty vault is deleted";
}

TEST_F(KeyringStoreTest, TheVaultMovesFromTheFileToTheKeyring) {
  StorageTestEnv env;
  // Plain mode has to be stored before the repository is created, so that the first save goes to
  // the file and the keyring stays empty until the move.
  awaitTask(VelkiraStorage::setJson(tavrin::kPasswordStorageKey, VelkiraJson{{"plain", true}}));
  auto repo = AccountRepository::create(store, tavrin::createFileSecretStore());
  ASSERT_TRUE(awaitTask(repo->save(keyringModel("acc-1"), "del-archivo"), kKeyringMs).isSuccess());
  ASSERT_TRUE(fs::exists(env.dataDir / "passwords.json"));
  EXPECT_FALSE(awaitTask(store->read("sip_passwords"), kKeyringMs));

  ASSERT_TRUE(awaitTask(repo->setPlainStorage(false), kKeyringMs).isSuccess());
  EXPECT_FALSE(fs::exists(env.dataDir / "passwords.json")) << "the plain copy is gone";
  // The repository was created without a folder, so its vault is the unscoped item and can be read
  // straight from the store.
  const auto inKeyring = awaitTask(store->read("sip_passwords"), kKeyringMs);
  ASSERT_TRUE(inKeyring);
  EXPECT_TRUE(nlohmann::json::parse(*inKeyring) == nlohmann::json({{"acc-1", "del-archivo"}}));

  env.restart();
  repo = AccountRepository::create(store, tavrin::createFileSecretStore());
  // The new repository learns the mode from storage. Had the move not saved it, the password would
  // be looked for in the file that is now gone.
  EXPECT_FALSE(awaitTask(repo->plainStorage()));
  EXPECT_TRUE(awaitTask(repo->readPassword("acc-1"), kKeyringMs) ==
              std::optional<std::string>("del-archivo"));
}

TEST_F(KeyringStoreTest, ALegacyKeyringEntryIsMigrated) {
  StorageTestEnv env;
  // The legacy layout has one item for an account, its key sip_password_ followed by the id and
  // its value the bare password. Reading acc-7 turns it into {"acc-7":"de-antes"} under the
  // vault's key and removes the old item.
  awaitTask(store->write("sip_password_acc-7", "de-antes"), kKeyringMs);
  auto repo = AccountRepository::create(store, tavrin::createFileSecretStore());
  EXPECT_TRUE(awaitTask(repo->readPassword("acc-7"), kKeyringMs) ==
              std::optional<std::string>("de-antes"));
  EXPECT_FALSE(awaitTask(store->read("sip_password_acc-7"), kKeyringMs));
  const auto vault = awaitTask(store->read("sip_passwords"), kKeyringMs);
  ASSERT_TRUE(vault);
  EXPECT_TRUE(nlohmann::json::parse(*vault) == nlohmann::json({{"acc-7", "de-antes"}}));
}

// Two data folders on one desktop keep a vault each, and neither a read, a
// write nor a delete of one reaches the other's or the shared item older
// versions kept; each folder copies its own lines' passwords from that item
// once, and removes nothing from it: another folder holding the same lines
// (here both hold acc-1) may still need them.
TEST_F(KeyringStoreTest, EachDataFolderKeepsItsOwnVaultAndTakesOverTheSharedOneOnce) {
  StorageTestEnv env;
  // The shared item also holds a line of another install, which stays there.
  awaitTask(store->write("sip_passwords", R"({"acc-1":"de-antes","acc-9":"ajena"})"), kKeyringMs);
  // Saves the line without a password, so whatever is read for acc-1 can come from the shared item
  // alone. acc-9 gets no line here, which makes it the entry neither folder may take.
  awaitTask(keyringModel("acc-1").save());
  StorageTestEnv::settle();
  const std::string first = (env.dataDir / "una").string();
  const std::string second = (env.dataDir / "otra").string();
  // The store, the mode functions and the storage environment are the same for both folders; the
  // last argument alone decides which vault item is used.
  auto inFolder = [&](const std::string& folder) {
    return AccountRepository::create(store, tavrin::createFileSecretStore(),
                                     tavrin::readPasswordStorageMode,
                                     tavrin::writePasswordStorageMode, folder);
  };

  auto repo = inFolder(first);
  EXPECT_EQ(awaitTask(repo->readPassword("acc-1"), kKeyringMs), "de-antes");
  const auto shared = awaitTask(store->read("sip_passwords"), kKeyringMs);
  ASSERT_TRUE(shared);
  EXPECT_TRUE(nlohmann::json::parse(*shared) ==
              nlohmann::json({{"acc-1", "de-antes"}, {"acc-9", "ajena"}}))
      << "the shared item is as it was";
  // The mode it has already: a turn of the vault's queue, after the copy's.
  ASSERT_TRUE(awaitTask(repo->setPlainStorage(false), kKeyringMs).isSuccess());
  // scopedTo gives a store bound to one folder, so the same key names a different item here than
  // in the shared read above.
  const auto own = awaitTask(store->scopedTo(first)->read("sip_passwords"), kKeyringMs);
  ASSERT_TRUE(own);
  EXPECT_TRUE(nlohmann::json::parse(*own) == nlohmann::json({{"acc-1", "de-antes"}}))
      << "only this folder's line was taken";

  auto other = inFolder(second);
  EXPECT_EQ(awaitTask(other->readPassword("acc-1"), kKeyringMs), "de-antes")
      << "the other folder holding the same line copies it too";
  EXPECT_FALSE(awaitTask(other->readPassword("acc-9"), kKeyringMs))
      << "but not a line it does not have";
  // Saving and then removing the line empties the second folder's vault, so its item must be gone
  // while the first folder's is still there after the restart.
  ASSERT_TRUE(awaitTask(other->save(keyringModel("acc-1"), "otra-clave"), kKeyringMs).isSuccess());
  ASSERT_TRUE(awaitTask(other->remove("acc-1"), kKeyringMs).isSuccess());
  EXPECT_FALSE(awaitTask(store->scopedTo(second)->read("sip_passwords"), kKeyringMs));

  env.restart();
  repo = inFolder(first);
  EXPECT_EQ(awaitTask(repo->readPassword("acc-1"), kKeyringMs), "de-antes")
      << "the other folder's save and delete took nothing from this one";
  ASSERT_TRUE(awaitTask(repo->remove("acc-1"), kKeyringMs).isSuccess());
  EXPECT_FALSE(awaitTask(store->scopedTo(first)->read("sip_passwords"), kKeyringMs));
}

TEST(KeyringStoreWithoutService, TheWriteGivesAKeychainFailure) {
  // The session bus connection is process-wide; ctest runs each test alone.
  if (startedKeyringInThisProcess) GTEST_SKIP() << "needs a process that never reached a bus";
  // No socket exists at that path, so a connection cannot be made. This has to be set before
  // anything in the process asks for the bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-no-bus", 1);
  // D-Bus autolaunch relies on the X display to find or start a session bus, so that way is closed
  // too.
  unsetenv("DISPLAY");
  StorageTestEnv env;
  WithPlugin plugin;
  auto repo = AccountRepository::create(plugin.store, tavrin::createFileSecretStore());

  // Without a keyring a read comes back as no password, not as an error; it is the save that
  // reports the failure.
  EXPECT_FALSE(awaitTask(repo->readPassword("acc-1"), kKeyringMs));
  const auto r = awaitTask(repo->save(keyringModel("acc-1"), "sin-llavero"), kKeyringMs);
  ASSERT_TRUE(r.isError());
  EXPECT_EQ(r.failure()->kind(), FailureKind::keychain);
  // No session bus at all: there is no keyring to wait for.
  EXPECT_EQ(r.failure()->message(), tavrin::keyringRefusal(tavrin::VaultOperation::save, tavrin::KeyringReach::absent));
  EXPECT_TRUE((repo->keyringState().reach == tavrin::KeyringReach::absent));
  EXPECT_FALSE(fs::exists(env.dataDir / "passwords.json")) << "never falls back to the file";
  // The failed save was holding the password, so the log entries are searched for it.
  std::string log;
  for (const auto& e : tavrin::DiagnosticLog::instance().entries()) log += e.toString();
  EXPECT_TRUE(log.find("sin-llavero") == std::string::npos);
}

TEST(KeyringStoreWithoutPlugin, EveryOperationFailsAndTheRepositorySaysSo) {
  StorageTestEnv env;
  // With a null messenger there is no channel to a plug-in. The calls below hand back tasks that
  // hold their error at once, so nothing is awaited.
  auto store = std::make_shared<SecureSecretStore>(std::shared_ptr<platform::BinaryMessenger>());
  EXPECT_NE(store->read("sip_passwords").error(), nullptr);
  EXPECT_NE(store->write("sip_passwords", "x").error(), nullptr);
  EXPECT_NE(store->remove("sip_passwords").error(), nullptr);

  // There is no file store either, so the save has to end in the keychain failure with nothing to
  // fall back on.
  auto repo = AccountRepository::create(store, nullptr);
  const auto r = awaitTask(repo->save(keyringModel("acc-1"), "x"));
  ASSERT_TRUE(r.isError());
  EXPECT_EQ(r.failure()->kind(), FailureKind::keychain);
}

// The folder named by another spelling of its path (a trailing "/", "//",
// ".", a symlink) finds its own item, and a write leaves one item for it.
TEST_F(KeyringStoreTest, AFolderFindsItsItemUnderAnotherSpellingOfItsPath) {
  StorageTestEnv env;
  const fs::path dir = env.dataDir / "datos";
  // Both the folder and the link have to exist on disk, since a symlink can be matched to its
  // target just by resolving it.
  fs::create_directories(dir);
  const fs::path link = env.dataDir / "enlace";
  fs::create_symlink(dir, link);
  awaitTask(keyringModel("acc-1").save());
  // Each round plants an item under one spelling, then opens the repository with the plain path,
  // which has to read that password and write its own in its place.
  for (const std::string& written : {dir.string() + "/", env.dataDir.string() + "//datos",
                                    dir.string() + "/.", link.string()}) {
    SCOPED_TRACE(written);
    awaitTask(store->scopedTo(written)->write("sip_passwords", R"({"acc-1":"escrita"})"),
              kKeyringMs);
    auto repo = AccountRepository::create(store, tavrin::createFileSecretStore(),
                                          tavrin::readPasswordStorageMode,
                                          tavrin::writePasswordStorageMode, dir.string());
    EXPECT_EQ(awaitTask(repo->readPassword("acc-1"), kKeyringMs), "escrita");
    ASSERT_TRUE(awaitTask(repo->save(keyringModel("acc-1"), "nueva"), kKeyringMs).isSuccess());
    // Compared with the old value and not with absence: a spelling that leads to the same item as
    // the plain path reads the new password here, and that is correct.
    EXPECT_FALSE(awaitTask(store->scopedTo(written)->read("sip_passwords"), kKeyringMs) ==
                 std::optional<std::string>(R"({"acc-1":"escrita"})"))
        << "the other spelling's item is gone";
    const auto own = awaitTask(store->scopedTo(dir.string())->read("sip_passwords"), kKeyringMs);
    ASSERT_TRUE(own);
    EXPECT_TRUE(nlohmann::json::parse(*own) == nlohmann::json({{"acc-1", "nueva"}}));
    ASSERT_TRUE(awaitTask(repo->remove("acc-1"), kKeyringMs).isSuccess());
    // Once the last password is removed, nothing may be left under the other spelling, or the next
    // start could bring it back.
    EXPECT_FALSE(awaitTask(store->scopedTo(written)->read("sip_passwords"), kKeyringMs));
    // remove took the account away with its password, so the line is saved again for the next
    // round.
    awaitTask(keyringModel("acc-1").save());
  }
}
