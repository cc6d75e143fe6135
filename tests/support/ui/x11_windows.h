#pragma once
// Another process's windows on the test's X display, found and closed as a
// window manager would: the close button of a window is a WM_DELETE_WINDOW
// message from the window manager, and that is what closeWindowsOf sends.
#include <gdk/gdk.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// The top-level windows of the process (by _NET_WM_PID) that are mapped and
// take WM_DELETE_WINDOW.
std::vector<unsigned long> closableWindowsOf(pid_t pid);
// Sends WM_DELETE_WINDOW to each of them; the number of windows it went to.
int closeWindowsOf(pid_t pid);
// Minimizes the process's first closable window as a window manager does
// (an unmap the program did not ask for, which GDK reads as minimized on a
// display without a window manager); false without one.
bool minimizeWindowOf(pid_t pid);
// Resizes the process's first closable window to width x height.
bool resizeWindowOf(pid_t pid, int width, int height);
// Writes what the screen shows of the process's first closable window to a
// PNG file (GTK must be initialised on the same display); false without one.
bool screenshotWindowOf(pid_t pid, const std::string& pngPath);

// Minimizes one of this process's own windows as a window manager does on the
// X server: it unmaps the window without the program asking (the test's
// display has no window manager; GDK then reads the window as minimized).
bool minimizeAsWindowManager(GdkWindow* window);

}  // namespace testing_support
