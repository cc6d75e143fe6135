#pragma once
// Whether the desktop has a tray: asks the session bus's
// org.kde.StatusNotifierWatcher whether a StatusNotifierHost (the panel that
// draws the icons) is registered, and follows it: the watcher's name coming
// and going, its StatusNotifierHostRegistered/Unregistered signals and
// changes of its IsStatusNotifierHostRegistered property. No watcher, no bus
// or a watcher that says no host: no tray.
//
// GLib only; on the thread-default main context of the thread that made it.
// onChanged comes from the main loop, never from inside the constructor.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class TrayHostWatch {
 public:
  // busAddress: empty for the session bus.
  explicit TrayHostWatch(std::string busAddress = {});
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  // A host is registered now (false until the watcher has answered).
  bool present() const;
  // Every change of present().
  std::function<void(bool present)> onChanged;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
