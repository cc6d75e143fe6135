#include "platform/tray/tray_bus.h"

#include "platform/core/debug.h"

namespace platform {
namespace {

std::string sessionBusAddress() {
  if (const char* env = g_getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) return env;
  if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string socket = std::string(runtime) + "/bus";
    if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) return "unix:path=" + socket;
  }
  return "";
}

}  // namespace

GDBusConnection* connectTrayBus(const std::string& busAddress) {
  const std::string address = busAddress.empty() ? sessionBusAddress() : busAddress;
  if (address.empty()) {
    debugPrint("[Tavrin Bandeja] Sin bus de sesión: no hay área de notificación");
    return nullptr;
  }
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) {
    debugPrint(std::string("[Tavrin Bandeja] Sin bus de sesión: ") +
               (error ? error->message : "?"));
    g_clear_error(&error);
    return nullptr;
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

}  // namespace platform
