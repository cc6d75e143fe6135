#pragma once
// The audio profiles and their assignment (AudioSettings) behind
// audioSettingsProvider, stored under "tavrin_audio"; the sound devices the
// engine reports (audioDevicesProvider); each line's resolved profile
// (lineAudioProfileProvider).
//
// The stored value is read once, right after the holder is created, and
// nothing waits for it. It replaces the state only while the state holds no
// profile yet, so a profile saved before the read landed survives. A missing or
// unreadable value leaves no profiles and an empty cascade, without a message.
// Every change replaces the state, then rewrites the whole key; write errors
// are swallowed and the change stays in memory.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/data/async_value_notifier.h"
#include "src/features/audio/domain/audio_settings.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "tavrin_sip/src/audio_device.h"

namespace tavrin {

class AudioSettingsNotifier : public platform::state::Notifier<AudioSettings> {
 public:
  AudioSettingsNotifier();

  // A holder whose read of the stored value has started.
  static std::shared_ptr<AudioSettingsNotifier> create();

  // Sets the profile at a level (key: the central or account id; none at the
  // global level); none clears it. At the global level "auto" is stored as no
  // value; at the line and central levels it is kept, so that they can choose
  // "Automático" against the level above.
  platform::Task<void> assign(CascadeLevel level, std::optional<std::string> key,
                              std::optional<std::string> profileId);
  platform::Task<void> forget(CascadeLevel level, std::optional<std::string> key);
  // Replaces the profile with the same id in its place, else appends it. The
  // built-in profile is never saved: nothing changes, nothing is written.
  platform::Task<void> saveProfile(AudioProfile profile);
  // Removes the profile and every assignment that names it; those lines and
  // centrals then inherit from the level above.
  platform::Task<void> deleteProfile(std::string profileId);

 private:
  static platform::Task<void> load(std::weak_ptr<AudioSettingsNotifier> weak);
  platform::Task<void> change(AudioSettings next);
};

inline const platform::state::NotifierProvider<AudioSettingsNotifier> audioSettingsProvider{
    "audioSettingsProvider", [](platform::state::Ref&) { return AudioSettingsNotifier::create(); }};

using AudioDevicesNotifier = AsyncValueNotifier<std::vector<AudioDevice>>;

// The engine's devices after a rescan, read at first use; reload() (the
// editor's "Buscar de nuevo") rescans and lists again.
inline const platform::state::NotifierProvider<AudioDevicesNotifier> audioDevicesProvider{
    "audioDevicesProvider", [](platform::state::Ref& ref) {
      std::weak_ptr<SipEngine> engine = ref.read(sipEngineProvider);
      return AudioDevicesNotifier::create([engine]() -> platform::Task<std::vector<AudioDevice>> {
        auto e = engine.lock();
        if (!e) throw SipException("El motor SIP ya se cerró");
        co_return co_await e->audioDevices(true);
      });
    }};

}  // namespace tavrin
