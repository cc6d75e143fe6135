#include "src/features/tray/presentation/tray_service.h"

#include "platform/core/debug.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/tray/data/tray_setting_notifier.h"

namespace tavrin {

TrayService::TrayService(platform::state::Container& container, std::shared_ptr<TrayDriver> driver,
                         std::function<void()> quit)
    : container_(container), driver_(std::move(driver)), quit_(std::move(quit)) {
  subs_.add(container_.listen(sipControllerProvider,
                              [this](const SipState&, const SipState&) { refresh(); }));
  subs_.add(container_.listen(accountsProvider, [this](const auto&, const auto&) { refresh(); }));
  auto close = [this](bool on) { platform::detach(driver_->setCloseToTray(on)); };
  auto minimize = [this](bool on) { platform::detach(driver_->setMinimizeToTray(on)); };
  close(container_.read(closeToTrayProvider));
  minimize(container_.read(minimizeToTrayProvider));
  subs_.add(
      container_.listen(closeToTrayProvider, [close](const bool&, const bool& on) { close(on); }));
  subs_.add(container_.listen(minimizeToTrayProvider,
                              [minimize](const bool&, const bool& on) { minimize(on); }));
  subs_.add(driver_->clicks().listen([this](const TrayClick& click) {
    if (click != TrayClick::right) driver_->showWindow();
  }));
  subs_.add(driver_->menuItemClicks().listen([this](const std::string& id) { onMenu(id); }));
  driver_->setWindowCallbacks([this] { return onCloseRequested(); }, [this] { onMinimized(); });
  // The service goes with the desktop's tray (its provider watches the
  // tray), but a provider's listeners hear a change before what watches it
  // is rebuilt: this one still runs when the tray goes.
  subs_.add(container_.listen(trayHostProvider, [this](const bool&, const bool& present) {
    if (!present) onTrayGone();
  }));
  refresh();
}

TrayService::~TrayService() {
  subs_.cancelAll();
  driver_->setWindowCallbacks({}, {});
}

void TrayService::refresh() {
  const SipState& sip = container_.read(sipControllerProvider);
  std::vector<TrayLine> lines;
  for (const auto& model : container_.read(accountsProvider)) {
    lines.push_back({model.account(), sip.isRegistered(model.account().id)});
  }
  TrayConfig next = trayConfigFor(lines, sip.ringingCalls());
  if (applied_ == next) return;
  applied_ = next;
  platform::detach(
      [](std::shared_ptr<TrayDriver> driver, TrayConfig config) -> platform::Task<void> {
        try {
          auto applying = driver->apply(std::move(config));
          co_await applying;
        } catch (const std::exception& e) {
          platform::debugPrint(std::string("[Tavrin Bandeja] ") + e.what());
        }
      }(driver_, std::move(next)));
}

void TrayService::onMenu(const std::string& id) {
  if (id == kTrayShowId) {
    driver_->showWindow();
    return;
  }
  if (id != kTrayQuitId) return;
  // The native shell must let the window close before the exit is asked for.
  platform::detach(
      [](std::shared_ptr<TrayDriver> driver, std::function<void()> quit) -> platform::Task<void> {
        try {
          auto telling = driver->setCloseToTray(false);
          co_await telling;
        } catch (...) {
          // Quitting goes on either way.
        }
        if (quit) quit();
      }(driver_, quit_));
}

bool TrayService::onCloseRequested() {
  if (!container_.read(closeToTrayProvider)) return false;
  driver_->hideWindow();
  return true;
}

void TrayService::onTrayGone() {
  // The icon went with the tray: a window left in it could only come back
  // by a second start of the program, and calls would ring unseen.
  if (driver_->windowHidden()) driver_->showWindow();
}

void TrayService::onMinimized() {
  if (container_.read(minimizeToTrayProvider)) driver_->hideMinimizedWindow();
}

}  // namespace tavrin
