/*
 * Keeps the audio profiles and their assignments in memory and stores them as one JSON value.
 * create() returns a notifier with default settings at once, and load() replaces them when the
 * read ends. Each edit copies the state, alters the copy and passes it to change(), which
 * publishes it before writing.
 */
#include "src/features/audio/data/audio_settings_notifier.h"

#include <algorithm>
#include <utility>

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

AudioSettingsNotifier::AudioSettingsNotifier()
    : platform::state::Notifier<AudioSettings>(AudioSettings{}) {}

std::shared_ptr<AudioSettingsNotifier> AudioSettingsNotifier::create() {
  auto notifier = std::make_shared<AudioSettingsNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

// Takes a weak pointer so that a pending read does not keep the notifier alive.
platform::Task<void> AudioSettingsNotifier::load(std::weak_ptr<AudioSettingsNotifier> weak) {
  std::optional<VelkiraJson> stored;
  try {
    stored = co_await VelkiraStorage::getJson(kAudioSettingsKey);
  } catch (...) {
    co_return;
  }
  auto self = weak.lock();
  // A profile saved while the read was under way wins: the stored settings are then dropped.
  if (!stored || !self || !self->mounted() || !self->state().profiles.empty()) co_return;
  if (std::optional<AudioSettings> read = AudioSettings::fromJson(*stored)) {
    self->setState(std::move(*read));
  }
}

platform::Task<void> AudioSettingsNotifier::change(AudioSettings next) {
  // Serialised first, because next is moved into the state on the following line.
  VelkiraJson stored = next.toJson();
  setState(std::move(next));
  try {
    co_await VelkiraStorage::setJson(kAudioSettingsKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

platform::Task<void> AudioSettingsNotifier::assign(CascadeLevel level,
                                                   std::optional<std::string> key,
                                                   std::optional<std::string> profileId) {
  // At the global level the automatic profile is stored as no assignment; at other levels its id
  // is kept as an explicit choice.
  if (level == CascadeLevel::global && profileId == kAutoProfileId) profileId.reset();
  AudioSettings next = state();
  next.assignment = next.assignment.set(level, key, std::move(profileId));
  return change(std::move(next));
}

platform::Task<void> AudioSettingsNotifier::forget(CascadeLevel level,
                                                   std::optional<std::string> key) {
  return assign(level, std::move(key), std::nullopt);
}

platform::Task<void> AudioSettingsNotifier::saveProfile(AudioProfile profile) {
  if (profile.isAuto()) co_return;
  AudioSettings next = state();
  // A known id is replaced in place and keeps its position in the list; a new one goes to the end.
  auto it = std::find_if(next.profiles.begin(), next.profiles.end(),
                         [&](const AudioProfile& p) { return p.id == profile.id; });
  if (it != next.profiles.end()) {
    *it = std::move(profile);
  } else {
    next.profiles.push_back(std::move(profile));
  }
  co_await change(std::move(next));
}

platform::Task<void> AudioSettingsNotifier::deleteProfile(std::string profileId) {
  AudioSettings next = state();
  std::erase_if(next.profiles, [&](const AudioProfile& p) { return p.id == profileId; });
  // Done on the same copy as the removal, so listeners get one update instead of two.
  next.assignment = next.assignment.without(profileId);
  return change(std::move(next));
}

}  // namespace tavrin
