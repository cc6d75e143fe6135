#pragma once
// Whether the desktop has a tray to put the icon in: true while the session
// bus's StatusNotifierWatcher says a host is registered, following it as the
// panel comes and goes. Without one there is no tray service, so nothing
// hides the window into a tray that is not there.
#include <memory>
#include <string>

#include "platform/state/container.h"
#include "platform/state/notifier.h"

namespace platform {
class TrayHostWatch;
}

namespace tavrin {

class TrayHostNotifier : public platform::state::Notifier<bool> {
 public:
  // A holder that starts false and follows the watcher on the bus at
  // busAddress (empty: the session bus).
  static std::shared_ptr<TrayHostNotifier> create(std::string busAddress = {});
  // A holder of a fixed answer, watching nothing.
  explicit TrayHostNotifier(bool present = false);
  ~TrayHostNotifier() override;

 private:
  std::unique_ptr<platform::TrayHostWatch> watch_;
};

inline const platform::state::NotifierProvider<TrayHostNotifier> trayHostProvider{
    "trayHostProvider", [](platform::state::Ref&) { return TrayHostNotifier::create(); }};

}  // namespace tavrin
