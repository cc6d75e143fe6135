#include "src/features/outgoing/presentation/line_picker.h"

#include <utility>

#include "src/features/account/presentation/call_account.h"
#include "src/features/call/presentation/sip_controller.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

LastLineNotifier::LastLineNotifier()
    : platform::state::Notifier<OrderedMap<std::string>>(OrderedMap<std::string>{}) {}

std::shared_ptr<LastLineNotifier> LastLineNotifier::create() {
  auto notifier = std::make_shared<LastLineNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> LastLineNotifier::load(std::weak_ptr<LastLineNotifier> weak) {
  std::optional<VelkiraJson> stored;
  try {
    auto reading = VelkiraStorage::getJson(kLastLineByNumberKey);
    stored = co_await reading;
  } catch (...) {
    // An unreadable map leaves the state as it is.
  }
  auto self = weak.lock();
  if (!self) co_return;
  if (stored && stored->is_object() && self->mounted()) {
    OrderedMap<std::string> next;
    for (const auto& [number, lineId] : stored->items())
      next[number] = velkira_config::textForm(lineId);
    // Pairs remembered while the load ran are newer than the stored ones.
    for (const auto& [number, lineId] : self->state()) next[number] = lineId;
    self->setState(std::move(next));
  }
  self->loaded_ = true;
  if (self->writeAfterLoad_ && self->mounted()) self->write();
  self->firstLoad_.complete();
}

void LastLineNotifier::remember(std::string number, std::string lineId) {
  if (auto it = state().find(number); it != state().end() && it->second == lineId) return;
  OrderedMap<std::string> next = state();
  next[std::move(number)] = std::move(lineId);
  setState(std::move(next));
  if (loaded_) {
    write();
  } else {
    writeAfterLoad_ = true;
  }
}

void LastLineNotifier::write() {
  VelkiraJson json = VelkiraJson::object();
  for (const auto& [number, lineId] : state()) json[number] = lineId;
  platform::detach(persist(std::move(json)));
}

platform::Task<void> LastLineNotifier::persist(VelkiraJson map) {
  try {
    auto writing = VelkiraStorage::setJson(kLastLineByNumberKey, std::move(map));
    co_await writing;
  } catch (...) {
    // The settings store keeps the new map in memory; a refused write is dropped.
  }
}

std::optional<std::string> resolveCallLine(platform::state::Container& ref,
                                           const std::string& number,
                                           const std::optional<std::string>& preferredLineId) {
  const SipState& sip = ref.read(sipControllerProvider);
  if (preferredLineId && sip.isRegistered(*preferredLineId)) return preferredLineId;
  const auto& remembered = ref.read(lastLineByNumberProvider);
  if (auto it = remembered.find(number); it != remembered.end() && sip.isRegistered(it->second)) {
    return it->second;
  }
  if (const auto& fallback = ref.read(callAccountProvider)) return fallback->id;
  return std::nullopt;
}

platform::Task<std::optional<std::string>> showLinePicker(
    platform::state::Container& ref, std::optional<std::string> proposedLineId) {
  const LinePicker picker = ref.read(linePickerProvider);
  return picker(std::move(proposedLineId));
}

}  // namespace tavrin
