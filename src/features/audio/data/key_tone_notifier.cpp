/*
 * Holds one on/off flag, published to listeners and mirrored to storage. create() returns at once
 * with the flag on, and the detached load() may replace it later; set() publishes first and then
 * writes.
 */
#include "src/features/audio/data/key_tone_notifier.h"

#include <utility>

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

KeyToneNotifier::KeyToneNotifier() : platform::state::Notifier<bool>(true) {}

std::shared_ptr<KeyToneNotifier> KeyToneNotifier::create() {
  auto notifier = std::make_shared<KeyToneNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> KeyToneNotifier::load(std::weak_ptr<KeyToneNotifier> weak) {
  std::optional<VelkiraJson> stored;
  try {
    stored = co_await VelkiraStorage::getJson(kKeyToneKey);
  } catch (...) {
    co_return;
  }
  // Locked only after the read, so a pending read does not keep a discarded notifier alive.
  auto self = weak.lock();
  if (!stored || !self || !self->mounted()) co_return;
  auto it = stored->find("enabled");
  if (it != stored->end() && it->is_boolean()) self->setState(it->get<bool>());
}

platform::Task<void> KeyToneNotifier::set(bool enabled) {
  VelkiraJson stored = VelkiraJson::object();
  stored["enabled"] = enabled;
  setState(enabled);
  try {
    co_await VelkiraStorage::setJson(kKeyToneKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

}  // namespace tavrin
