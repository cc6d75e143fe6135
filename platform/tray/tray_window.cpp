#include "platform/tray/tray_window.h"

namespace platform {
namespace {

std::shared_ptr<TrayWindow>& windowSlot() {
  static std::shared_ptr<TrayWindow> window;
  return window;
}

}  // namespace

std::shared_ptr<TrayWindow> TrayWindow::installed() {
  return windowSlot();
}

void TrayWindow::install(std::shared_ptr<TrayWindow> window) {
  windowSlot() = std::move(window);
}

}  // namespace platform
