#include "src/features/tray/data/tray_host_notifier.h"

#include <utility>

#include "platform/tray/tray_host_watch.h"

namespace tavrin {

TrayHostNotifier::TrayHostNotifier(bool present) : platform::state::Notifier<bool>(present) {}

TrayHostNotifier::~TrayHostNotifier() = default;

std::shared_ptr<TrayHostNotifier> TrayHostNotifier::create(std::string busAddress) {
  auto notifier = std::make_shared<TrayHostNotifier>(false);
  notifier->watch_ = std::make_unique<platform::TrayHostWatch>(std::move(busAddress));
  std::weak_ptr<TrayHostNotifier> weak = notifier;
  notifier->watch_->onChanged = [weak](bool present) {
    auto self = weak.lock();
    if (self && self->mounted()) self->setState(present);
  };
  return notifier;
}

}  // namespace tavrin
