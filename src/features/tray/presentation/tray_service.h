#pragma once
// TrayService: what the tray shows and what its clicks and the window's
// close and minimize do. It follows the call state and the lines (applying a
// new config only when it differs from the last one), passes the two window
// settings on to the driver at start and on every change, shows the window
// on a click or "Mostrar", and on "Salir" turns close-to-tray off in the
// native shell before it asks for the program's orderly exit.
//
// trayServiceProvider gives none while there is no driver (no way to show an
// icon on this desktop): then the window closes and minimizes as usual and
// the settings screen leaves out its window group. Close-to-tray is honoured
// only through the service, so a window is never hidden without an icon to
// bring it back.
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/subscription.h"
#include "platform/state/container.h"
#include "src/features/tray/data/tray_driver.h"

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

  platform::state::Container& container_;
  std::shared_ptr<TrayDriver> driver_;
  std::function<void()> quit_;
  std::optional<TrayConfig> applied_;
  platform::SubscriptionBag subs_;
};

// The desktop's tray driver, or none. None until the program has one for this
// desktop; tests put a fake one here.
inline const platform::state::Provider<std::shared_ptr<TrayDriver>> trayDriverProvider{
    "trayDriverProvider",
    [](platform::state::Ref&) -> std::shared_ptr<TrayDriver> { return nullptr; }};

// What "Salir" runs: the program's orderly exit (the same as closing the
// window with close-to-tray off). None in tests that do not need it.
inline const platform::state::Provider<std::function<void()>> trayQuitProvider{
    "trayQuitProvider", [](platform::state::Ref&) { return std::function<void()>(); }};

inline const platform::state::Provider<std::shared_ptr<TrayService>> trayServiceProvider{
    "trayServiceProvider", [](platform::state::Ref& ref) -> std::shared_ptr<TrayService> {
      auto driver = ref.read(trayDriverProvider);
      if (!driver) return nullptr;
      auto quit = ref.read(trayQuitProvider);
      return std::make_shared<TrayService>(ref.container(), driver, [quit] {
        if (quit) quit();
      });
    }};

}  // namespace tavrin
