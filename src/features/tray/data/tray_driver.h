#pragma once
// TrayDriver: how the tray service reaches the desktop - the icon with its
// tooltip and menu, and the window it hides and shows. The service decides;
// the driver only does.
#include <functional>
#include <string>

#include "platform/async/broadcast.h"
#include "platform/async/task.h"
#include "src/features/tray/domain/tray_config.h"

namespace tavrin {

enum class TrayClick { left, right, doubleClick };

class TrayDriver {
 public:
  virtual ~TrayDriver() = default;

  // Shows the config on the icon (created at the first apply).
  virtual platform::Task<void> apply(TrayConfig config) = 0;
  // Tells the native shell; true when it took the value.
  virtual platform::Task<bool> setCloseToTray(bool enabled) = 0;
  virtual platform::Task<bool> setMinimizeToTray(bool enabled) = 0;
  virtual void showWindow() = 0;
  virtual void hideWindow() = 0;
  // Restores the window, then hides it, so showing it later brings it back at its size.
  virtual void hideMinimizedWindow() = 0;
  // The window exists and is off the screen: closed or minimized into the
  // tray (a minimized window that stayed in the taskbar is not hidden).
  virtual bool windowHidden() const = 0;
  virtual void dispose() = 0;

  virtual platform::Stream<TrayClick> clicks() const = 0;
  virtual platform::Stream<std::string> menuItemClicks() const = 0;

  // A close request: true cancels it. A minimize. Empty functions remove them.
  virtual void setWindowCallbacks(std::function<bool()> onCloseRequested,
                                  std::function<void()> onMinimized) = 0;
};

}  // namespace tavrin
