#include "src/features/lines/presentation/show_details_notifier.h"

#include <optional>
#include <utility>

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

ShowDetailsNotifier::ShowDetailsNotifier(std::string key)
    : platform::state::Notifier<bool>(false), key_(std::move(key)) {}

std::shared_ptr<ShowDetailsNotifier> ShowDetailsNotifier::create(std::string key) {
  auto notifier = std::make_shared<ShowDetailsNotifier>(key);
  platform::detach(load(notifier, std::move(key)));
  return notifier;
}

platform::Task<void> ShowDetailsNotifier::load(std::weak_ptr<ShowDetailsNotifier> weak,
                                               std::string key) {
  try {
    const std::optional<bool> stored = co_await VelkiraStorage::get<bool>(key);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted()) co_return;
    self->setState(*stored);
  } catch (...) {
    // The switch stays as it is.
  }
}

platform::Task<void> ShowDetailsNotifier::write(std::string key, bool value) {
  try {
    co_await VelkiraStorage::set(std::move(key), value);
  } catch (...) {
    // The switch stays flipped for this run.
  }
}

void ShowDetailsNotifier::toggle() {
  setState(!state());
  platform::detach(write(key_, state()));
}

}  // namespace tavrin
