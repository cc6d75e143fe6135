#pragma once
// Another process's windows on the test's X display, found and closed as a
// window manager would: the close button of a window is a WM_DELETE_WINDOW
// message from the window manager, and that is what closeWindowsOf sends.
#include <sys/types.h>

#include <vector>

namespace testing_support {

// The top-level windows of the process (by _NET_WM_PID) that are mapped and
// take WM_DELETE_WINDOW.
std::vector<unsigned long> closableWindowsOf(pid_t pid);
// Sends WM_DELETE_WINDOW to each of them; the number of windows it went to.
int closeWindowsOf(pid_t pid);

}  // namespace testing_support
