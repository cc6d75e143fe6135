#pragma once
// NativeTrayDriver: the tray driver of the Linux desktop. The icon is a
// StatusNotifierItem on the session bus (platform/tray), the window is the
// program's window kit (platform::TrayWindow), and the native shell hears
// the window settings on the "tavrin/window" channel.
//
// The native shell hides the window on a close request while its
// close-to-tray flag is on, so the driver tells it "on" only while the icon
// is really shown (a tray took it): without a tray, or when the tray goes
// away, the flag goes off and closing the window quits, instead of leaving
// a hidden program that nothing can bring back. The same holds for the
// driver's own close and minimize handling.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/broadcast.h"
#include "platform/channel/binary_messenger.h"
#include "platform/tray/status_notifier_item.h"
#include "platform/tray/tray_window.h"
#include "src/features/tray/data/tray_driver.h"

namespace tavrin {

inline constexpr const char* kWindowChannel = "tavrin/window";

class NativeTrayDriver : public TrayDriver {
 public:
  struct Options {
    // The bus the icon goes on: empty for the session bus.
    std::string busAddress;
    // The folder holding "assets/...".
    std::string assetsRoot;
  };

  NativeTrayDriver(std::shared_ptr<platform::TrayWindow> window,
                   std::shared_ptr<platform::BinaryMessenger> messenger, Options options);
  ~NativeTrayDriver() override;

  platform::Task<void> apply(TrayConfig config) override;
  platform::Task<bool> setCloseToTray(bool enabled) override;
  platform::Task<bool> setMinimizeToTray(bool enabled) override;
  void showWindow() override;
  void hideWindow() override;
  void hideMinimizedWindow() override;
  bool windowHidden() const override;
  void dispose() override;
  platform::Stream<TrayClick> clicks() const override { return clicks_.stream(); }
  platform::Stream<std::string> menuItemClicks() const override { return menu_.stream(); }
  void setWindowCallbacks(std::function<bool()> onCloseRequested,
                          std::function<void()> onMinimized) override;

  // The icon is on the desktop's tray now.
  bool iconShown() const;
  // The bus name of the icon, empty before the first apply.
  std::string busName() const;

 private:
  bool create();
  void listenWindow();
  void onShownChanged(bool shown);
  // Tells the native shell close-to-tray as it may be honoured now.
  platform::Task<bool> sendCloseToTray();
  platform::Task<bool> send(std::string method, platform::ChannelValue arguments);

  std::shared_ptr<platform::TrayWindow> window_;
  std::shared_ptr<platform::BinaryMessenger> messenger_;
  Options options_;
  std::unique_ptr<platform::StatusNotifierItem> item_;
  std::optional<std::string> iconAsset_;
  platform::Broadcast<TrayClick> clicks_;
  platform::Broadcast<std::string> menu_;
  std::function<bool()> onCloseRequested_;
  std::function<void()> onMinimized_;
  bool windowListened_ = false;
  bool closeToTray_ = false;
  bool nativeMinimize_ = false;
  bool disposed_ = false;
  // A weak token for the tasks that outlive a call.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The desktop's driver: none where the program has no window kit (tests,
// a program without a window).
std::shared_ptr<TrayDriver> createNativeTrayDriver();

}  // namespace tavrin
