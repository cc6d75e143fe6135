#pragma once
// The desktop side of notifications: whether a session bus exists, and starting
// the desktop's notification settings.
#include <string>

#include "platform/async/task.h"

// True when DBUS_SESSION_BUS_ADDRESS names an address without a socket path
// (abstract, TCP) or one whose path is a Unix-domain socket; when the variable is
// unset or empty, true when $XDG_RUNTIME_DIR/bus is a Unix-domain socket.
bool linuxSessionBusAvailable();

// The session bus address that linuxSessionBusAvailable vouched for: the
// variable's value, else "unix:path=" + $XDG_RUNTIME_DIR/bus. Empty when neither
// is there. (Never starts a bus of its own.)
std::string linuxSessionBusAddress();

// Starts "gnome-control-center notifications", else "systemsettings
// kcm_notifications", detached, with the program's environment and no shell.
// True when one of them started; false when neither is installed or starting
// failed otherwise.
platform::Task<bool> openOsNotificationSettings();
