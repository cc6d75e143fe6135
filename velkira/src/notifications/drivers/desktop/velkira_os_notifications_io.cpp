/*
 * Answers from the environment whether a session bus can be reached, builds the address to connect
 * to, and starts the desktop's settings tool. The availability check and the address builder both
 * take DBUS_SESSION_BUS_ADDRESS first and turn to XDG_RUNTIME_DIR only when it is unset or empty;
 * that order must stay the same in both, or one would vouch for an address the other does not
 * return. Sockets are examined with stat and never connected to, so true does not promise that a
 * bus is listening.
 */
#include "velkira/src/notifications/drivers/desktop/velkira_os_notifications_io.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/debug.h"

namespace {

std::string envValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool isUnixSocket(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The value of "path=" at the start of the address or after ":" or ",", up to the
// next ","; none when the address has no socket path.
std::optional<std::string> socketPathOf(std::string_view address) {
  // A match counts only where a key can begin: in "unix:xpath=/a,path=/b" the hit inside "xpath="
  // is passed over and the result is "/b".
  for (std::size_t at = address.find("path="); at != std::string_view::npos;
       at = address.find("path=", at + 1)) {
    if (at != 0 && address[at - 1] != ':' && address[at - 1] != ',') continue;
    const std::size_t start = at + 5;
    const std::size_t end = address.find(',', start);
    // Without a later comma end is npos; npos - start still exceeds what remains, so substr stops
    // at the end of the address.
    const std::string_view value = address.substr(start, end - start);
    if (value.empty()) continue;
    // Address values are percent-escaped.
    std::string raw(value);
    // A malformed escape gives null and leaves the raw text in use; "/tmp/a%20b" becomes "/tmp/a
    // b".
    if (gchar* unescaped = g_uri_unescape_string(raw.c_str(), nullptr)) {
      raw = unescaped;
      g_free(unescaped);
    }
    return raw;
  }
  return std::nullopt;
}

enum class SpawnOutcome { started, notFound, failed };

SpawnOutcome spawnDetached(const std::vector<std::string>& command) {
  std::vector<gchar*> argv;
  // The pointers borrow from command, which must stay unchanged until g_spawn_async returns.
  for (const auto& arg : command) argv.push_back(const_cast<gchar*>(arg.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib detaches the child through an intermediate
  // process, so nothing is left to reap. The arguments go to exec as they are.
  const gboolean ok =
      g_spawn_async(nullptr, argv.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL),
                    nullptr, nullptr, nullptr, &error);
  if (ok) return SpawnOutcome::started;
  // Only a missing program counts as notFound, which lets the caller try its next tool; other
  // errors are logged here.
  const bool notFound =
      error && error->domain == G_SPAWN_ERROR && error->code == G_SPAWN_ERROR_NOENT;
  if (!notFound && error) {
    platform::debugPrint("VelkiraOsNotifications: " + command.front() +
                         " could not be started: " + error->message);
  }
  g_clear_error(&error);
  return notFound ? SpawnOutcome::notFound : SpawnOutcome::failed;
}

}  // namespace

bool linuxSessionBusAvailable() {
  const std::string addresses = envValue("DBUS_SESSION_BUS_ADDRESS");
  if (!addresses.empty()) {
    std::size_t start = 0;
    // With "a;b" start goes 0, 2, 4 and the loop ends, since end + 1 steps past the size of 3.
    while (start <= addresses.size()) {
      std::size_t end = addresses.find(';', start);
      if (end == std::string::npos) end = addresses.size();
      const std::string_view address = std::string_view(addresses).substr(start, end - start);
      start = end + 1;
      if (address.empty()) continue;  // "a;;b" or a trailing ";" names no address
      const auto path = socketPathOf(address);
      if (!path || isUnixSocket(*path)) return true;
    }
    return false;
  }
  const std::string runtimeDir = envValue("XDG_RUNTIME_DIR");
  return !runtimeDir.empty() && isUnixSocket(runtimeDir + "/bus");
}

std::string linuxSessionBusAddress() {
  const std::string addresses = envValue("DBUS_SESSION_BUS_ADDRESS");
  if (!addresses.empty()) return addresses;
  const std::string runtimeDir = envValue("XDG_RUNTIME_DIR");
  if (runtimeDir.empty()) return {};
  // A comma or similar character in the directory would otherwise be read as address syntax.
  gchar* escaped = g_dbus_address_escape_value((runtimeDir + "/bus").c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

platform::Task<bool> openOsNotificationSettings() {
  const std::vector<std::vector<std::string>> tools = {
      {"gnome-control-center", "notifications"},
      {"systemsettings", "kcm_notifications"},
  };
  for (const auto& command : tools) {
    switch (spawnDetached(command)) {
      case SpawnOutcome::started:
        co_return true;
      case SpawnOutcome::notFound:
        continue;
      case SpawnOutcome::failed:
        co_return false;
    }
  }
  co_return false;
}
