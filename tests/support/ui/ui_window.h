#pragma once
// A real toplevel window of a given size (under Xvfb, which honours sizes
// without a window manager) for a widget under test, optionally with a
// device profile forced (the profile manager's manual mode) instead of the one
// the window's size classifies as.
#include <gtkmm/window.h>

#include <optional>

#include "velkira/src/config/velkira_device_profile.h"

namespace testing_support {

class UiWindow {
 public:
  UiWindow(int width, int height, std::optional<VelkiraDeviceProfile> profile = std::nullopt);
  ~UiWindow();
  UiWindow(const UiWindow&) = delete;
  UiWindow& operator=(const UiWindow&) = delete;

  // Puts child in the window (not owned), shows it and everything in it that
  // is not marked no_show_all, and waits until it is laid out at the window's size.
  void show(Gtk::Widget& child);
  // Resizes and waits for the new layout.
  void resize(int width, int height);
  // Lets pending layouts, redraws and microtasks run.
  void settle();

  Gtk::Window& window() { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void waitForSize();
  Gtk::Window window_;
  int width_;
  int height_;
  bool manualProfile_ = false;
};

// Lets what input or a change queued run to its end: microtasks, pending
// events, and the layout of the window the widget is in (done at once, not at
// the next frame), a few rounds, since each can queue the other.
void settle(Gtk::Widget& anyInWindow);

// Forces the device profile for every window (manual mode), or back to the
// classification by size with none.
void forceDeviceProfile(std::optional<VelkiraDeviceProfile> profile);

}  // namespace testing_support
