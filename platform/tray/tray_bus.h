#pragma once
// The session bus the tray lives on, shared by the icon and the watch that
// tells whether the desktop shows one.
#include <gio/gio.h>

#include <string>

namespace platform {

inline constexpr const char kStatusNotifierWatcherName[] = "org.kde.StatusNotifierWatcher";
inline constexpr const char kStatusNotifierWatcherPath[] = "/StatusNotifierWatcher";

// A connection of its own to busAddress, or with an empty one to the desktop
// session's bus, never one started for the occasion (GLib would launch a
// daemon on the display that outlives the program): a tray lives only on a
// session bus that is already there. A bus that goes away does not end the
// program. Null, with the reason logged, when there is none.
GDBusConnection* connectTrayBus(const std::string& busAddress);

}  // namespace platform
