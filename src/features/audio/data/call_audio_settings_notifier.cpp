/*
 * Keeps the settings that calls use in memory and mirrors them to one storage key. create()
 * returns a notifier that already holds usable defaults, while a detached load() may still be
 * reading. Both setters build a complete new value from the current state and hand it to change(),
 * which publishes it before the write begins.
 */
#include "src/features/audio/data/call_audio_settings_notifier.h"

#include <algorithm>
#include <utility>

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

CallAudioSettingsNotifier::CallAudioSettingsNotifier()
    : platform::state::Notifier<CallAudioSettings>(CallAudioSettings(120, true)) {}

std::shared_ptr<CallAudioSettingsNotifier> CallAudioSettingsNotifier::create() {
  auto notifier = std::make_shared<CallAudioSettingsNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> CallAudioSettingsNotifier::load(
    std::weak_ptr<CallAudioSettingsNotifier> weak) {
  std::optional<VelkiraJson> stored;
  try {
    stored = co_await VelkiraStorage::getJson(kCallAudioKey);
  } catch (...) {
    co_return;
  }
  // The read holds only a weak pointer, so the notifier may be gone or unmounted by now; the lock
  // keeps it alive until the state is set.
  auto self = weak.lock();
  if (!stored || !self || !self->mounted()) co_return;
  CallAudioSettings next = self->state();
  if (auto it = stored->find("jitterBufferMs"); it != stored->end() && it->is_number_integer()) {
    // Compared at full width before narrowing: a stored 4294967416 (2^32 + 120) cut to a 32-bit
    // int would pass as 120.
    const auto ms = it->get<long long>();
    if (std::find(kJitterBufferChoices.begin(), kJitterBufferChoices.end(), ms) !=
        kJitterBufferChoices.end()) {
      next.jitterBufferMs = static_cast<int>(ms);
    }
  }
  if (auto it = stored->find("echoCancellation"); it != stored->end() && it->is_boolean()) {
    next.echoCancellation = it->get<bool>();
  }
  if (!(next == self->state())) self->setState(next);
}

platform::Task<void> CallAudioSettingsNotifier::change(CallAudioSettings next) {
  VelkiraJson stored = VelkiraJson::object();
  stored["jitterBufferMs"] = next.jitterBufferMs;
  stored["echoCancellation"] = next.echoCancellation;
  setState(next);
  try {
    co_await VelkiraStorage::setJson(kCallAudioKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

platform::Task<void> CallAudioSettingsNotifier::setJitterBuffer(int milliseconds) {
  return change(CallAudioSettings(milliseconds, state().echoCancellation));
}

platform::Task<void> CallAudioSettingsNotifier::setEchoCancellation(bool on) {
  return change(CallAudioSettings(state().jitterBufferMs, on));
}

}  // namespace tavrin
