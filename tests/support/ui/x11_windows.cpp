#include "tests/support/ui/x11_windows.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {
namespace {

// The display the helpers below read through. Another process's window may
// go away between listing it and reading its properties: that is a BadWindow
// error on this connection, which Xlib's default handler (and GDK's) would
// answer by ending the test process. While the connection is open, errors on
// it are ignored (each read then reports failure); errors on any other
// connection still reach the handler that was there before.
XErrorHandler previousHandler = nullptr;
Display* ownDisplay = nullptr;

int ignoreOwnErrors(Display* d, XErrorEvent* error) {
  if (d == ownDisplay) return 0;
  return previousHandler ? previousHandler(d, error) : 0;
}

struct Display_ {
  Display* d = XOpenDisplay(nullptr);
  XErrorHandler saved = nullptr;
  Display* savedOwn = nullptr;
  Display_() {
    if (!d) return;
    savedOwn = ownDisplay;
    ownDisplay = d;
    saved = XSetErrorHandler(ignoreOwnErrors);
    if (saved != ignoreOwnErrors) previousHandler = saved;
  }
  ~Display_() {
    if (!d) return;
    XSync(d, False);  // errors of the last requests arrive while they are still ignored
    XCloseDisplay(d);
    ownDisplay = savedOwn;
    XSetErrorHandler(saved);
  }
  Display_(const Display_&) = delete;
  Display_& operator=(const Display_&) = delete;
};

bool pidOf(Display* d, Window w, Atom pidAtom, unsigned long* pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ok = XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                     &count, &after, &data) == Success &&
                  type == XA_CARDINAL && format == 32 && count == 1;
  if (ok) *pid = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return ok;
}

bool takesDelete(Display* d, Window w, Atom deleteAtom) {
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(d, w, &protocols, &count)) {
    for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteAtom;
    XFree(protocols);
  }
  return found;
}

std::vector<unsigned long> find(Display* d, pid_t pid) {
  std::vector<unsigned long> out;
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  const Atom deleteAtom = XInternAtom(d, "WM_DELETE_WINDOW", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    unsigned long owner = 0;
    XWindowAttributes attrs{};
    if (pidOf(d, children[i], pidAtom, &owner) && owner == static_cast<unsigned long>(pid) &&
        XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable &&
        takesDelete(d, children[i], deleteAtom)) {
      out.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return out;
}

}  // namespace

std::vector<unsigned long> closableWindowsOf(pid_t pid) {
  Display_ display;
  return display.d ? find(display.d, pid) : std::vector<unsigned long>{};
}

int closeWindowsOf(pid_t pid) {
  Display_ display;
  if (!display.d) return 0;
  const auto windows = find(display.d, pid);
  for (unsigned long w : windows) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(display.d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.d, w, False, NoEventMask, &event);
  }
  XFlush(display.d);
  return static_cast<int>(windows.size());
}

bool minimizeWindowOf(pid_t pid) {
  Display_ display;
  if (!display.d) return false;
  const auto windows = find(display.d, pid);
  if (windows.empty()) return false;
  XUnmapWindow(display.d, windows.front());
  XFlush(display.d);
  return true;
}

bool resizeWindowOf(pid_t pid, int width, int height) {
  Display_ display;
  if (!display.d) return false;
  const auto windows = find(display.d, pid);
  if (windows.empty()) return false;
  XResizeWindow(display.d, windows.front(), static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  XFlush(display.d);
  return true;
}

bool screenshotWindowOf(pid_t pid, const std::string& pngPath) {
  const auto windows = closableWindowsOf(pid);
  GdkDisplay* display = gdk_display_get_default();
  if (windows.empty() || !display || !GDK_IS_X11_DISPLAY(display)) return false;
  // The window's place and size as the X server has them now, read off the
  // root window (GDK would keep the size it first saw of a foreign window).
  // The window may go away meanwhile: GDK's trap keeps that error from ending the process.
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  XWindowAttributes attrs{};
  Window child = 0;
  int rootX = 0, rootY = 0;
  gdk_x11_display_error_trap_push(display);
  const bool placed = XGetWindowAttributes(x, windows.front(), &attrs) &&
                      XTranslateCoordinates(x, windows.front(), DefaultRootWindow(x), 0, 0,
                                            &rootX, &rootY, &child);
  if (gdk_x11_display_error_trap_pop(display) != 0 || !placed) return false;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rootX, rootY,
                                               attrs.width, attrs.height);
  if (!shot) return false;
  const bool ok = gdk_pixbuf_save(shot, pngPath.c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  return ok;
}

bool minimizeAsWindowManager(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return false;
  // A second connection, as the window manager's own: the unmap reaches the
  // program as an event it did not cause.
  Display_ display;
  if (!display.d) return false;
  XUnmapWindow(display.d, GDK_WINDOW_XID(window));
  XFlush(display.d);
  return true;
}

}  // namespace testing_support
