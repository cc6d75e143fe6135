#include "platform/tray/tray_window.h"

namespace platform {
namespace {

std::shared_ptr<TrayWindow>& slot() {
  static std::shared_ptr<TrayWindow> window;
  return window;
}

}  // namespace

std::shared_ptr<TrayWindow> TrayWindow::installed() {
  return slot();
}

void TrayWindow::install(std::shared_ptr<TrayWindow> window) {
  slot() = std::move(window);
}

}  // namespace platform
