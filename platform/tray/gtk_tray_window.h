#pragma once
// GtkTrayWindow: the tray's window kit over GTK. It works the window it is
// given, or, without one, the application's first window (looked up at each
// use until there is one, then followed until it is destroyed).
#include <gtk/gtk.h>

#include <functional>

#include "platform/tray/tray_window.h"

namespace platform {

class GtkTrayWindow : public TrayWindow {
 public:
  explicit GtkTrayWindow(GtkWindow* window = nullptr);
  ~GtkTrayWindow() override;
  GtkTrayWindow(const GtkTrayWindow&) = delete;
  GtkTrayWindow& operator=(const GtkTrayWindow&) = delete;

  bool available() const override;
  bool visible() const override;
  void show() override;
  void hide() override;
  void restoreAndHide() override;
  void requestClose() override;
  bool listen(std::function<bool()> onCloseRequested, std::function<void()> onMinimized) override;

 private:
  GtkWindow* window() const;
  void follow(GtkWindow* window) const;

  mutable GtkWindow* window_ = nullptr;
  mutable gulong deleteHandler_ = 0;
  mutable gulong stateHandler_ = 0;
  std::function<bool()> onCloseRequested_;
  std::function<void()> onMinimized_;
};

}  // namespace platform
