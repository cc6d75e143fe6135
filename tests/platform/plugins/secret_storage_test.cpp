/*
 * Tests the secret storage channel at three levels: whole store, read, replace and delete cycles
 * against a real keyring daemon on a private bus; refusals of bad arguments and of a desktop
 * without a bus; and the static helpers that sort errors and normalise folders, called directly.
 * The session bus connection belongs to the process, so the keyring suite and the test without a
 * bus cannot share one. A static flag set by the suite makes that test skip itself.
 */
#include "platform/plugins/secret_storage_plugin.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/plugin_registrar.h"
#include "tests/platform/plugins/keyring_session.h"
#include "tests/support/run_loop.h"

using platform::ChannelMap;
using platform::ChannelValue;
using platform::MethodChannel;
using platform::MethodResponse;
using testing_support::awaitTask;

namespace {

// Owns the registered plugins for the life of the fixture and gives plugin and channel the same
// messenger. The view is null because these tests show no window.
class TestRegistrar : public platform::PluginRegistrar {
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

struct SecretStorageTest : ::testing::Test {
  SecretStorageTest() {
    platform::SecretStoragePlugin::registerWithRegistrar(registrar);
    channel = std::make_unique<MethodChannel>(registrar.messenger(), "tavrin/secret_storage");
  }
  // Turns the asynchronous channel call into a plain return value, so that a test reads as a
  // sequence of steps, each finished before the next begins. It passes its own wait limit to
  // awaitTask.
  MethodResponse call(const std::string& method, ChannelValue args) {
    return awaitTask(channel->invokeMethod(method, std::move(args)), 20000);
  }

  TestRegistrar registrar;
  std::unique_ptr<MethodChannel> channel;
};

// One keyring serves the whole suite, so a secret stored by one test would still be there for the
// next.
struct KeyringTest : SecretStorageTest {
  static void SetUpTestSuite() {
    // Set before anything can fail and not reset on teardown, because a process that has once
    // reached a bus stays unfit for the test that needs none.
    startedInThisProcess = true;
    keyring = new testing_support::KeyringSession();
    // The address has to be in the environment before the first request for the session bus, since
    // GIO connects once and then shares that connection.
    setenv("DBUS_SESSION_BUS_ADDRESS", keyring->busAddress().c_str(), 1);
    // The shared session connection would end the process when the test bus
    // goes away; it is held here so that libsecret gets this very one.
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    g_dbus_connection_set_exit_on_close(bus, FALSE);
  }
  static void TearDownTestSuite() {
    // The bus goes down while the connection is still held with exit-on-close turned off, so its
    // closing does not end the process. Only then is the reference dropped.
    delete keyring;
    keyring = nullptr;
    g_clear_object(&bus);
  }
  static testing_support::KeyringSession* keyring;
  static bool startedInThisProcess;
  static GDBusConnection* bus;
};
GDBusConnection* KeyringTest::bus = nullptr;
testing_support::KeyringSession* KeyringTest::keyring = nullptr;
bool KeyringTest::startedInThisProcess = false;

}  // namespace

TEST_F(KeyringTest, StoresReadsReplacesAndDeletesASecret) {
  const ChannelMap key{{"key", "sip_passwords"}};
  auto r = call("read", key);
  ASSERT_TRUE(r.isSuccess()) << r.errorMessage();
  EXPECT_TRUE(r.result().isNull()) << "nothing stored yet";

  // The value holds JSON quotes and a non-ASCII letter, so the comparison below also shows that
  // the text comes back byte for byte.
  r = call("write", ChannelMap{{"key", "sip_passwords"}, {"value", R"({"l1":"contraseña"})"}});
  ASSERT_TRUE(r.isSuccess()) << r.errorMessage();
  r = call("read", key);
  ASSERT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.result() == ChannelValue(R"({"l1":"contraseña"})"));

  // Another key is another secret; writing again replaces.
  ASSERT_TRUE(call("write", ChannelMap{{"key", "otra"}, {"value", "x"}}).isSuccess());
  ASSERT_TRUE(call("write", ChannelMap{{"key", "sip_passwords"}, {"value", "{}"}}).isSuccess());
  EXPECT_TRUE(call("read", key).result() == ChannelValue("{}"));
  EXPECT_TRUE(call("read", ChannelMap{{"key", "otra"}}).result() == ChannelValue("x"));

  ASSERT_TRUE(call("delete", key).isSuccess());
  r = call("read", key);
  ASSERT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.result().isNull());
  EXPECT_TRUE(call("delete", key).isSuccess()) << "deleting what is not there is no error";
  EXPECT_TRUE(call("read", ChannelMap{{"key", "otra"}}).result() == ChannelValue("x"));
}

TEST_F(SecretStorageTest, ArgumentsOfTheWrongShapeAreRefused) {
  // The rows cover a null argument, a bare string, an empty key, a key that is no string, a
  // missing value, a value that is no string and a missing key. All of them get the same error
  // code.
  struct Case {
    const char* method;
    ChannelValue args;
  } cases[] = {
      {"read", ChannelValue()},
      {"read", "sip_passwords"},
      {"read", ChannelMap{{"key", ""}}},
      {"read", ChannelMap{{"key", 1}}},
      {"write", ChannelMap{{"key", "k"}}},
      {"write", ChannelMap{{"key", "k"}, {"value", 5}}},
      {"delete", ChannelMap{}},
  };
  for (const auto& c : cases) {
    const auto r = call(c.method, c.args);
    ASSERT_TRUE(r.isError()) << c.method;
    EXPECT_EQ(r.errorCode(), "invalid-arguments");
  }
  // The key is well formed here, so the answer depends on the method name alone.
  EXPECT_TRUE(call("list", ChannelMap{{"key", "k"}}).isNotImplemented());
}

// No session bus at all: no keyring can be on this desktop, and the answer
// says so (not "not answering", which would have the operator wait).
TEST_F(SecretStorageTest, WithoutAKeyringServiceEveryOperationSaysThereIsNone) {
  // The session bus connection is process-wide; ctest runs each test alone.
  if (KeyringTest::startedInThisProcess) GTEST_SKIP() << "needs a process that never reached a bus";
  // With an explicit address that leads to no socket, connecting fails instead of falling back to
  // the user's real bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-no-bus", 1);
  unsetenv("DISPLAY");  // no autolaunch of a bus either
  // The same map serves all three methods: read and delete accept the extra value and get as far
  // as the missing keyring.
  for (const char* method : {"read", "write", "delete"}) {
    const auto r = call(method, ChannelMap{{"key", "sip_passwords"}, {"value", "secreto"}});
    ASSERT_TRUE(r.isError()) << method;
    EXPECT_EQ(r.errorCode(), "keyring-absent");
    EXPECT_FALSE(r.errorMessage().empty());
    EXPECT_EQ(r.errorMessage().find("secreto"), std::string::npos)
        << "the secret never shows in an error";
  }
}

// What the keyring's errors mean: a keyring that does not answer (not
// running, gone, no reply) against one that answered no.
TEST(SecretStorageErrors, AKeyringThatDoesNotAnswerIsToldApartFromOneThatRefuses) {
  // The two answers are separate flags, not opposites: the last row, a general I/O failure, is
  // neither of them, and no row is both.
  struct Case {
    GQuark domain;
    int code;
    bool notAnswering;
    bool refusal;
  } cases[] = {
      {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, true, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, true, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, true, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT, true, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, true, false},
      {G_IO_ERROR, G_IO_ERROR_CLOSED, true, false},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, true, false},
      {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, false, true},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, false, true},
      {G_IO_ERROR, G_IO_ERROR_FAILED, false, false},
  };
  for (const auto& c : cases) {
    // The errors are built by hand, so the sorting is tested without a keyring or a bus.
    GError* error = g_error_new_literal(c.domain, c.code, "x");
    SCOPED_TRACE(std::string(g_quark_to_string(c.domain)) + " " + std::to_string(c.code));
    EXPECT_EQ(platform::SecretStoragePlugin::notAnswering(error), c.notAnswering);
    EXPECT_EQ(platform::SecretStoragePlugin::refusal(error), c.refusal);
    g_error_free(error);
  }
}

TEST(SecretStorageFolders, EverySpellingOfAFolderHasOneCanonicalForm) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::string base = (std::filesystem::temp_directory_path() /
                            ("tavrin-folder-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(base + "/datos");
  std::filesystem::create_symlink(base + "/datos", base + "/enlace");
  // The temporary directory may itself lie behind a link, so the expected form is resolved from
  // the real folder rather than written as base plus "/datos".
  const std::string canonical = std::filesystem::canonical(base + "/datos").string();
  // The folder "x" does not exist, so "/x/../datos" has to be reduced even though the system could
  // not walk through it. The "enlace" spellings must follow the link to its target.
  for (const std::string& spelling : {base + "/datos", base + "/datos/", base + "//datos",
                                     base + "/./datos", base + "/x/../datos", base + "/enlace",
                                     base + "/enlace/"}) {
    EXPECT_EQ(platform::SecretStoragePlugin::canonicalFolder(spelling), canonical) << spelling;
  }
  // A folder that does not exist yet still gets a stable form: the doubled and the trailing slash
  // go, and nothing is required on disk.
  EXPECT_EQ(platform::SecretStoragePlugin::canonicalFolder("/no/existe//aun/"), "/no/existe/aun");
  std::filesystem::remove_all(base);
}
