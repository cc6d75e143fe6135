/*
 * Starts a private X server with a window manager, points DISPLAY at it, and drives programs there
 * with XTEST key and button events. DesktopWindowManager has to come first, because XInput
 * connects to whatever display DISPLAY names when it is built. A program's window is found by
 * walking the window tree from the root and comparing process ids; focus is then requested from
 * the window manager and read back from the server. Failures come back as false or an empty
 * optional, while X protocol errors go to a process-wide handler that ignores them.
 */
#include "tests/support/e2e/x_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <optional>
#include <thread>
#include <vector>

namespace testing_support {
namespace {

// The window the property names on the root, if any.
std::optional<Window> windowProperty(Display* d, Window w, const char* name) {
  // With True the atom is looked up but not created, so a name that no client has used yet gives
  // None and the answer is "no property".
  Atom atom = XInternAtom(d, name, True);
  if (atom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<Window> out;
  // A missing property or one of another type still returns Success, but with a count of 0, so
  // count and format decide whether there is a value.
  if (XGetWindowProperty(d, w, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1 && format == 32) {
    // Xlib hands over 32-bit items as C longs, eight bytes each on 64-bit Linux, which is why the
    // cast is to Window and not to a 32-bit type.
    out = *reinterpret_cast<Window*>(data);
  }
  if (data) XFree(data);
  return out;
}

std::optional<unsigned long> cardinalProperty(Display* d, Window w, Atom atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> out;
  if (XGetWindowProperty(d, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && count == 1 && format == 32) {
    out = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return out;
}

// A window manager that follows the desktop conventions says so on the root.
bool windowManagerRuns(Display* d) {
  const Window root = DefaultRootWindow(d);
  auto check = windowProperty(d, root, "_NET_SUPPORTING_WM_CHECK");
  // The named window must name itself too. A root property left behind by a window manager that
  // has gone points at a dead window, whose read gives nothing and so does not match.
  return check && windowProperty(d, *check, "_NET_SUPPORTING_WM_CHECK") == check;
}

// Depth first: the first window under w whose _NET_WM_PID is pid.
std::optional<Window> windowOfPid(Display* d, Window w, Atom pidAtom, pid_t pid) {
  // The window is tested before its children, so an outer window wins over a descendant that
  // carries the same pid.
  if (auto p = cardinalProperty(d, w, pidAtom); p && *p == static_cast<unsigned long>(pid)) {
    return w;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  // A window destroyed during the walk ends this branch only; the caller's loop goes on with its
  // siblings.
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < n && !found; ++i) found = windowOfPid(d, children[i], pidAtom, pid);
  if (children) XFree(children);
  return found;
}

// Climbs from w through its parents until it meets top. Needed because a toolkit may put the
// keyboard focus on a child of the window that was activated. The focus values None and
// PointerRoot are not windows and end the loop with false.
bool isInside(Display* d, Window w, Window top) {
  while (w && w != PointerRoot) {
    if (w == top) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    // A direct child of the root has already been compared with top in this round, so nothing is
    // left to find above it.
    if (parent == root || parent == 0) return false;
    w = parent;
  }
  return false;
}

// A window that went away while it was looked at: no answer, not the end of
// the test process (Xlib's own handler exits).
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

DesktopWindowManager& DesktopWindowManager::shared() {
  static DesktopWindowManager wm;
  return wm;
}

DesktopWindowManager::DesktopWindowManager() {
  XSetErrorHandler(ignoreErrors);
  // A display number no X server holds (its lock file says so), away from
  // the ones xvfb-run picks (99 downwards).
  int number = 200 + static_cast<int>(getpid() % 400);
  // Starting from the pid keeps parallel test processes apart: pid 1234 gives 200 + 34 = 234, and
  // the search runs from there up to 433. Both the lock file and the socket must be absent.
  for (int tries = 0; tries < 200; ++tries, ++number) {
    if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) != 0 &&
        access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) != 0) {
      break;
    }
  }
  display_ = ":" + std::to_string(number);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // The inherited DISPLAY is dropped so that the children's environment holds one entry for it,
    // the one added below.
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  }
  env.push_back("DISPLAY=" + display_);
  // Both end with the test process, even one that aborts.
  server_ = std::make_unique<PeerProcess>(
      std::vector<std::string>{"setpriv", "--pdeathsig", "TERM", "Xvfb", display_, "-screen", "0",
                               "1920x1080x24", "-nolisten", "tcp"},
      dir_.path(), "xvfb.log", env);
  Display* d = nullptr;
  // A successful connection is the sign that the server is up; the wait is about 5 seconds at most
  // (200 tries of 25 ms).
  for (int i = 0; i < 200 && !d; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    d = XOpenDisplay(display_.c_str());
  }
  // Without a server, ready_ stays false and DISPLAY keeps its old value.
  if (!d) return;
  // Its own empty configuration folder: openbox's defaults, nothing of ours.
  env.push_back("XDG_CONFIG_HOME=" + dir_.path());
  process_ = std::make_unique<PeerProcess>(
      std::vector<std::string>{"setpriv", "--pdeathsig", "TERM", "openbox", "--sm-disable"},
      dir_.path(), "openbox.log", env);
  // openbox needs time to announce itself on the root window, so this polls for up to about 5
  // seconds more.
  for (int i = 0; i < 200 && !ready_; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ready_ = windowManagerRuns(d);
  }
  XCloseDisplay(d);
  // Changed only once the window manager answers, since XInput and programs started later read
  // this variable.
  if (ready_) setenv("DISPLAY", display_.c_str(), 1);
}

DesktopWindowManager::~DesktopWindowManager() {
  // The window manager is a client of the server, so it stops first.
  if (process_) process_->stop();
  if (server_) server_->stop();
}

std::string DesktopWindowManager::log() const {
  return (server_ ? server_->output() : std::string()) +
         (process_ ? process_->output() : std::string());
}

XInput::XInput() {
  display_ = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  // Without XTEST no input can be made, so the connection is closed and a null display_ marks the
  // object as unusable for every other method.
  if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

XInput::~XInput() {
  if (display_) XCloseDisplay(display_);
}

// Looks the window up again in each round, so the program may still be starting when this is
// called. The request is repeated until the focus is seen; a timeout of 0 returns false without
// trying.
bool XInput::focusWindowOf(pid_t pid, int timeoutMs) {
  if (!display_) return false;
  XSetErrorHandler(ignoreErrors);
  const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
  const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  const Window root = DefaultRootWindow(display_);
  bool focused = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!focused && std::chrono::steady_clock::now() < end) {
    if (auto w = windowOfPid(display_, root, pidAtom, pid)) {
      // As a pager or a click on the window would: the window manager raises
      // and focuses it.
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = *w;
      e.xclient.message_type = active;
      e.xclient.format = 32;
      e.xclient.data.l[0] = 2;  // from a pager: honoured at once
      e.xclient.data.l[1] = CurrentTime;
      // Sent to the root with the substructure masks, which is where a window manager listens for
      // such requests.
      XSendEvent(display_, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      // XSync only ensures that the server has the message; the pause after it gives the window
      // manager time to act.
      XSync(display_, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(display_, &focus, &revert);
      focused = focus == *w || isInside(display_, focus, *w);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  return focused;
}

// Resolves all the names before sending any event, so an unknown one returns false with no key
// left down. "super+shift+h" presses Super_L, Shift_L, h and releases h, Shift_L, Super_L.
bool XInput::press(const std::string& combo) {
  if (!display_) return false;
  std::vector<KeyCode> codes;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = combo.find('+', start);
    std::string name = combo.substr(start, plus == std::string::npos ? plus : plus - start);
    if (name == "super") name = "Super_L";
    if (name == "ctrl") name = "Control_L";
    if (name == "shift") name = "Shift_L";
    if (name == "alt") name = "Alt_L";
    const KeySym sym = XStringToKeysym(name.c_str());
    // A key code stands for a physical key and no Shift is added for a capital, so "shift" has to
    // be spelled out in the combo.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (code == 0) return false;
    codes.push_back(code);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  for (KeyCode c : codes) XTestFakeKeyEvent(display_, c, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    XTestFakeKeyEvent(display_, *it, False, CurrentTime);
  }
  XSync(display_, False);
  return true;
}

bool XInput::click(const AccessibleNode& node) {
  if (!display_ || !node) return false;
  AtspiComponent* component = atspi_accessible_get_component_iface(node.get());
  if (!component) return false;
  GError* error = nullptr;
  AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(component);
  if (!box) {
    g_clear_error(&error);
    return false;
  }
  // The middle of a box at x 100 with width 80 is 140. The numbers are taken before the box is
  // freed.
  const int x = box->x + box->width / 2;
  const int y = box->y + box->height / 2;
  const bool sized = box->width > 0 && box->height > 0;
  g_free(box);
  if (!sized) return false;
  // Screen -1 means the one the pointer is on. The sync and pause let the program notice the
  // pointer before the button goes down.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
  return true;
}

}  // namespace testing_support
