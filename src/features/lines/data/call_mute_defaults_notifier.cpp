#include "src/features/lines/data/call_mute_defaults_notifier.h"

#include <utility>

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

CallMuteDefaultsNotifier::CallMuteDefaultsNotifier()
    : platform::state::Notifier<OrderedMap<CallMuteDefaults>>({}) {}

std::shared_ptr<CallMuteDefaultsNotifier> CallMuteDefaultsNotifier::create() {
  auto notifier = std::make_shared<CallMuteDefaultsNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

CallMuteDefaults CallMuteDefaultsNotifier::of(const std::string& lineId) const {
  auto it = state().find(lineId);
  return it == state().end() ? CallMuteDefaults{} : it->second;
}

platform::Task<void> CallMuteDefaultsNotifier::load(std::weak_ptr<CallMuteDefaultsNotifier> weak) {
  try {
    const std::optional<VelkiraJson> stored =
        co_await VelkiraStorage::getJson(kCallMuteDefaultsKey);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted() || self->changed_) co_return;
    OrderedMap<CallMuteDefaults> loaded;
    for (const auto& [lineId, value] : stored->items()) {
      if (value.is_object()) loaded[lineId] = CallMuteDefaults::fromJson(value);
    }
    self->setState(std::move(loaded));
  } catch (...) {
    // A malformed entry abandons the whole load; the defaults stay as they are.
  }
}

platform::Task<void> CallMuteDefaultsNotifier::set(std::string lineId, CallMuteDefaults defaults) {
  changed_ = true;
  OrderedMap<CallMuteDefaults> next = state();
  if (defaults.any()) {
    next[lineId] = defaults;
  } else {
    next.erase(lineId);
  }
  VelkiraJson stored = VelkiraJson::object();
  for (const auto& [id, value] : next) stored[id] = value.toJson();
  setState(std::move(next));
  try {
    co_await VelkiraStorage::setJson(kCallMuteDefaultsKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

}  // namespace tavrin
