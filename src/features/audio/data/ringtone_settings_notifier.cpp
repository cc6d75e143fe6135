/*
 * Holds the ringtone cascade and mirrors it to storage as one JSON value. create() starts a
 * detached load() and returns without waiting for it; assign() derives a new cascade from the
 * current one, publishes it and then writes it, and forget() goes the same way.
 */
#include "src/features/audio/data/ringtone_settings_notifier.h"

#include <utility>

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

RingtoneSettingsNotifier::RingtoneSettingsNotifier()
    : platform::state::Notifier<RingtoneCascade>(RingtoneCascade()) {}

std::shared_ptr<RingtoneSettingsNotifier> RingtoneSettingsNotifier::create() {
  auto notifier = std::make_shared<RingtoneSettingsNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> RingtoneSettingsNotifier::load(std::weak_ptr<RingtoneSettingsNotifier> weak) {
  std::optional<VelkiraJson> stored;
  try {
    stored = co_await VelkiraStorage::getJson(kRingtonesKey);
  } catch (...) {
    co_return;
  }
  auto self = weak.lock();
  if (!stored || !self || !self->mounted()) co_return;
  // Entries that ringtoneCascadeFromJson rejects are already gone here, so the state never
  // receives an empty ringtone from storage.
  self->setState(ringtoneCascadeFromJson(*stored));
}

platform::Task<void> RingtoneSettingsNotifier::assign(CascadeLevel level,
                                                      std::optional<std::string> key,
                                                      std::optional<std::string> ringtone) {
  RingtoneCascade next = state().set(level, key, std::move(ringtone));
  // Serialised before setState, because the next line moves the cascade away.
  VelkiraJson stored = ringtoneCascadeToJson(next);
  setState(std::move(next));
  try {
    co_await VelkiraStorage::setJson(kRingtonesKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

platform::Task<void> RingtoneSettingsNotifier::forget(CascadeLevel level,
                                                      std::optional<std::string> key) {
  return assign(level, std::move(key), std::nullopt);
}

}  // namespace tavrin
