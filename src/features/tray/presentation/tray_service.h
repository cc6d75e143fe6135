#pragma once
// TrayService: what the tray shows and what its clicks and the window's
// close and minimize do. It follows the call state and the lines (applying a
// new config only when it differs from the last one), passes the two window
// settings on to the driver at start and on every change, shows the window
// on a click or "Mostrar", and on "Salir" turns close-to-tray off in the
// native shell before it asks for the program's orderly exit.
//
// trayServiceProvider gives none while there is no driver (a program without
// a window kit) or the desktop has no tray (no StatusNotifierHost on the
// bus): then the window closes and minimizes as usual and the settings
// screen leaves out its window group. With a driver, close-to-tray
// and minimize-to-tray hold only while the desktop's tray really shows the
// icon (the driver sees to it), so a window is never hidden without an icon
// to bring it back; a tray that starts later (a panel after the program, at
// login) gets the icon then. A tray that goes away (a panel that crashes or
// restarts) while the window is closed or minimized into it gives the
// window back on screen, shown and focused as by a click on the icon; until
// a tray comes back the window closes and minimizes as usual.
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/subscription.h"
#include "platform/state/container.h"
#include "platform/view/app_binding.h"
#include "src/features/tray/data/native_tray_driver_io.h"
#include "src/features/tray/data/tray_driver.h"
#include "src/features/tray/data/tray_host_notifier.h"

namespace tavrin {

class TrayService {
 public:
  // quit: the program's orderly exit.
  TrayService(platform::state::Container& container, std::shared_ptr<TrayDriver> driver,
              std::function<void()> quit);
  ~TrayService();
  TrayService(const TrayService&) = delete;
  TrayService& operator=(const TrayService&) = delete;

  const std::optional<TrayConfig>& lastApplied() const { return applied_; }

 private:
  void refresh();
  void onMenu(const std::string& id);
  bool onCloseRequested();
  void onMinimized();
  void onTrayGone();

  platform::state::Container& container_;
  std::shared_ptr<TrayDriver> driver_;
  std::function<void()> quit_;
  std::optional<TrayConfig> applied_;
  platform::SubscriptionBag subs_;
};

// The desktop's tray driver, or none where the program has no window kit
// (tests put a fake one here). Disposed with the provider.
inline const platform::state::Provider<std::shared_ptr<TrayDriver>> trayDriverProvider{
    "trayDriverProvider", [](platform::state::Ref& ref) -> std::shared_ptr<TrayDriver> {
      auto driver = createNativeTrayDriver();
      if (driver) ref.onDispose([driver] { driver->dispose(); });
      return driver;
    }};

// What "Salir" runs: the program's orderly exit (the engine's disposal
// first), asked of the program's view itself, so that it ends also when
// close-to-tray could not be turned off in the native shell.
inline const platform::state::Provider<std::function<void()>> trayQuitProvider{
    "trayQuitProvider", [](platform::state::Ref&) {
      return std::function<void()>([] {
        if (auto* binding = platform::AppBinding::instance()) binding->requestAppExit();
      });
    }};

inline const platform::state::Provider<std::shared_ptr<TrayService>> trayServiceProvider{
    "trayServiceProvider", [](platform::state::Ref& ref) -> std::shared_ptr<TrayService> {
      auto driver = ref.read(trayDriverProvider);
      if (!driver) return nullptr;
      // Made again whenever the desktop's tray comes or goes.
      if (!ref.watch(trayHostProvider)) return nullptr;
      auto quit = ref.read(trayQuitProvider);
      return std::make_shared<TrayService>(ref.container(), driver, [quit] {
        if (quit) quit();
      });
    }};

}  // namespace tavrin
