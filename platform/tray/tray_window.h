#pragma once
// TrayWindow: the application's main window as the tray needs it - shown
// and focused from the icon, hidden into the tray, asked to close as the
// operator would close it, and heard when the operator closes or minimizes
// it. Toolkit-free, so the tray's driver stays out of the widgets; the GTK
// side (GtkTrayWindow) implements it and the program installs it at start.
#include <functional>
#include <memory>

namespace platform {

class TrayWindow {
 public:
  virtual ~TrayWindow() = default;

  // Whether the window exists now.
  virtual bool available() const = 0;
  virtual bool visible() const = 0;
  // Shows it (restored when it was minimized) and gives it the focus.
  virtual void show() = 0;
  virtual void hide() = 0;
  // Restores it from its minimized state, then hides it, so the next show
  // brings it back at its normal size.
  virtual void restoreAndHide() = 0;
  // The same request as the window's close button (the program's own exit
  // when nothing keeps the window).
  virtual void requestClose() = 0;
  // onCloseRequested returns true to keep the window (the close is
  // cancelled); onMinimized follows a minimize. Installed once the window
  // exists; false while it does not (ask again later). Empty functions stop
  // the calls.
  virtual bool listen(std::function<bool()> onCloseRequested,
                      std::function<void()> onMinimized) = 0;

  // The program's window kit, installed by its toolkit side at start; none
  // where nothing installed one (then there is no tray either).
  static std::shared_ptr<TrayWindow> installed();
  static void install(std::shared_ptr<TrayWindow> window);
};

}  // namespace platform
