/*
 * Gives a test its own D-Bus session and a notification service whose received calls can be
 * inspected. The bus object starts the daemon, waits for it to accept connections and only then
 * publishes its address in the environment. The server connects to that address, exports its
 * object and claims the service name, after which code under test reaches it like a desktop's own
 * service. Create the bus first and destroy it last. Calls arrive through the GLib main context,
 * so the test has to run its loop before looking at the recorded vectors.
 */
#pragma once
// A private session bus (dbus-daemon on a socket in a temporary directory, no
// activatable services) and a fake org.freedesktop.Notifications on it that
// records every call. DBUS_SESSION_BUS_ADDRESS points at the bus while the bus
// object lives; the daemon is stopped when it goes.
#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/scoped_env.h"

namespace testing_support {

class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    socket_ = dir_.file("bus");
    const std::string config = dir_.file("bus.conf");
    // The stream is a temporary that closes at the end of this statement, so the configuration is
    // completely written before the daemon starts and reads it.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << socket_
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>\n";
    // With --nofork the daemon stays the direct child process, so stopping daemon_ stops the bus
    // itself and not just a launcher that has already exited.
    daemon_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--config-file=" + config}, dir_.path(),
        "dbus-daemon.log");
    // The socket file appears when the daemon binds it, a moment before it
    // listens: wait until a connection is actually accepted.
    for (int i = 0; i < 500 && !acceptsConnections(socket_); ++i) {
      // 500 tries with 10 ms between them limit the wait to about five seconds, plus the time the
      // connection attempts take.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked again because the loop ends both on success and when the tries run out. A throw here
    // leaves the environment untouched, as env_ is not set yet, and the members built so far are
    // still destroyed.
    if (!acceptsConnections(socket_)) {
      throw std::runtime_error("dbus-daemon did not start: " + daemon_->output());
    }
    address_ = "unix:path=" + socket_;
    env_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address_);
  }
  ~PrivateSessionBus() {
    // The variable goes back before the daemon stops, so it never names a bus that is already
    // gone.
    env_.reset();
    daemon_->stop();
  }

  const std::string& address() const { return address_; }
  const std::string& socketPath() const { return socket_; }

 private:
  // Makes a real connection and drops it at once; a test for the socket file alone would succeed
  // before the daemon listens.
  static bool acceptsConnections(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, so a length equal to the array is already too
    // long. With Linux's 108 bytes, 107 characters fit and 108 are refused.
    if (path.size() >= sizeof(address.sun_path)) {
      ::close(fd);
      return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
  }

  // Declared first and so destroyed last: the directory holds the daemon's socket, configuration
  // and log and must outlast daemon_.
  TempDir dir_;
  std::string socket_;
  std::string address_;
  std::unique_ptr<PeerProcess> daemon_;
  std::unique_ptr<ScopedEnv> env_;
};

class FakeNotificationServer {
 public:
  // One recorded Notify call. hints holds just the number of hints, not their contents, and
  // answeredId is the id sent back to the caller.
  struct Notify {
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::size_t hints = 0;
    std::int32_t expireTimeout = 0;
    std::uint32_t answeredId = 0;
  };

  explicit FakeNotificationServer(const std::string& address,
                                  std::vector<std::string> capabilities = {"body", "body-markup",
                                                                           "actions"})
      : capabilities_(std::move(capabilities)) {
    GError* error = nullptr;
    // Opens a connection of its own instead of GIO's shared session connection, so closing it in
    // the destructor leaves the one used by the code under test alone. The message bus flag makes
    // GIO introduce itself to the daemon, which is needed before a name can be requested.
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection_) throw std::runtime_error(error->message);
    // The test process has to survive the end of the bus; with exit on close GIO would terminate
    // it when the connection drops.
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (!node) throw std::runtime_error(error->message);
    // Only method calls have a handler, since the interface declares no properties.
    static const GDBusInterfaceVTable vtable = {
        &FakeNotificationServer::onCall, nullptr, nullptr, {}};
    // this is handed to onCall as its data, so the server must stay at one address while
    // registered; copying is deleted for that reason too. Calls are dispatched in the main context
    // that is the thread's default here, which lets the vectors do without a lock when the test
    // runs its loop on the same thread.
    registration_ =
        g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, &error);
    // The registration keeps its own reference to the interface description, so the parsed node
    // can be released.
    g_dbus_node_info_unref(node);
    if (!registration_) throw std::runtime_error(error->message);
    // The name is claimed after the object is registered, so a client that finds the service by
    // name also finds its methods.
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) throw std::runtime_error(error->message);
    g_variant_unref(reply);
  }
  // The object is unregistered while the connection still exists, which ends calls into this
  // server before its members go.
  ~FakeNotificationServer() {
    g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  FakeNotificationServer(const FakeNotificationServer&) = delete;
  FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

  // Tells listeners that a notification went away (as when the operator closes it).
  void close(std::uint32_t id) {
    // No destination is given, so the signal is broadcast. Its second value is the reason for
    // closing.
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "NotificationClosed",
                                  g_variant_new("(uu)", id, 2u), nullptr);
    // Pushes the signal out before returning; the listener still needs its own loop to run before
    // it hears of it.
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  }

  std::vector<Notify> notifies;
  std::vector<std::uint32_t> closes;  // the ids CloseNotification named, in order
  int capabilityQueries = 0;
  // While true, Notify is answered with a D-Bus error, nothing is added to notifies and no id is
  // used up.
  bool refuseNotify = false;

 private:
  // GDBus checks incoming calls against this description before onCall sees them. Unknown methods
  // and wrong argument types are turned away there, which is why onCall can unpack without checks
  // and treat whatever is left after two comparisons as Notify. A changed signature has to be
  // changed in the unpacking as well.
  static constexpr const char* kIntrospection =
      "<node><interface name='org.freedesktop.Notifications'>"
      "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
      "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
      "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
      "</interface></node>";

  // Each path answers the invocation exactly once; answering also gives up the reference to it, so
  // it must not be used afterwards.
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<FakeNotificationServer*>(data);
    if (g_strcmp0(method, "GetCapabilities") == 0) {
      ++self->capabilityQueries;
      GVariantBuilder b;
      // The element type is stated up front so that an empty capability list still makes a valid
      // empty array.
      g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
      for (const auto& c : self->capabilities_) g_variant_builder_add(&b, "s", c.c_str());
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &b));
      return;
    }
    if (g_strcmp0(method, "CloseNotification") == 0) {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      self->closes.push_back(id);
      g_dbus_method_invocation_return_value(invocation, nullptr);
      // As a real service does: the notification is gone, closed by a call (3).
      g_dbus_connection_emit_signal(self->connection_, nullptr, "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", "NotificationClosed",
                                    g_variant_new("(uu)", id, 3u), nullptr);
      return;
    }
    if (self->refuseNotify) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 "notificaciones rechazadas");
      return;
    }
    Notify n;
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    GVariantIter* actions = nullptr;
    GVariantIter* hints = nullptr;
    // "&s" yields pointers into parameters without copying, so the texts are copied into n before
    // the call ends. "as" and "a{sv}" yield newly allocated iterators, which are freed below.
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &n.replacesId, &icon, &summary, &body,
                  &actions, &hints, &n.expireTimeout);
    n.appName = app;
    n.icon = icon;
    n.summary = summary;
    n.body = body;
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) n.actions.emplace_back(action);
    n.hints = g_variant_iter_n_children(hints);
    g_variant_iter_free(actions);
    g_variant_iter_free(hints);
    // A replacement keeps the id it names, whether or not that id was ever handed out; otherwise
    // the next number is taken. Calls with replacesId 0, 1 and 0 are answered 1, 1 and 2.
    n.answeredId = n.replacesId != 0 ? n.replacesId : self->nextId_++;
    self->notifies.push_back(n);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", n.answeredId));
  }

  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  std::vector<std::string> capabilities_;
  // Starts at 1 because 0 in replacesId means that nothing is replaced.
  std::uint32_t nextId_ = 1;
};

}  // namespace testing_support
