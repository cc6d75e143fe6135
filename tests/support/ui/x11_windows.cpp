#include "tests/support/ui/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {
namespace {

struct Display_ {
  Display* d = XOpenDisplay(nullptr);
  ~Display_() {
    if (d) XCloseDisplay(d);
  }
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

}  // namespace testing_support
