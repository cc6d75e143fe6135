#pragma once
// The ringtones chosen globally, per central and per line (a RingtoneCascade)
// behind ringtoneSettingsProvider, stored under "tavrin_ringtones"; the stock
// ring files the engine lists (builtInRingtonesProvider) and the imported ones
// (customRingtonesProvider).
//
// The stored cascade is read once, right after the holder is created; when it
// lands it replaces the state whatever the state is by then. A missing or
// unreadable value leaves the empty cascade. Every change replaces the state,
// then rewrites the whole key; write errors are swallowed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/data/async_value_notifier.h"
#include "src/features/audio/domain/ringtone.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/call/data/sip_engine_provider.h"

namespace tavrin {

inline constexpr const char* kRingtonesKey = "tavrin_ringtones";

class RingtoneSettingsNotifier : public platform::state::Notifier<RingtoneCascade> {
 public:
  RingtoneSettingsNotifier();

  static std::shared_ptr<RingtoneSettingsNotifier> create();

  // The cascade's value at that level (key: central or account id, none at
  // the global level) set to the value unchanged, or cleared by none.
  platform::Task<void> assign(CascadeLevel level, std::optional<std::string> key,
                              std::optional<std::string> ringtone);
  platform::Task<void> forget(CascadeLevel level, std::optional<std::string> key);

 private:
  static platform::Task<void> load(std::weak_ptr<RingtoneSettingsNotifier> weak);
};

inline const platform::state::NotifierProvider<RingtoneSettingsNotifier> ringtoneSettingsProvider{
    "ringtoneSettingsProvider",
    [](platform::state::Ref&) { return RingtoneSettingsNotifier::create(); }};

using BuiltInRingtonesNotifier = AsyncValueNotifier<std::vector<std::string>>;

// The stock ring file names the engine finds, in its order; asked once.
inline const platform::state::NotifierProvider<BuiltInRingtonesNotifier> builtInRingtonesProvider{
    "builtInRingtonesProvider", [](platform::state::Ref& ref) {
      std::weak_ptr<SipEngine> engine = ref.read(sipEngineProvider);
      return BuiltInRingtonesNotifier::create(
          [engine]() -> platform::Task<std::vector<std::string>> {
            auto e = engine.lock();
            if (!e) throw SipException("El motor SIP ya se cerró");
            co_return co_await e->builtInRingtones();
          });
    }};

// The files in the ringtones directory, sorted; set again after an import.
inline const platform::state::StateProvider<std::vector<std::string>> customRingtonesProvider{
    "customRingtonesProvider", [](platform::state::Ref&) {
      return std::make_shared<platform::state::StateNotifier<std::vector<std::string>>>(
          listAudioFiles(ringtonesDir()));
    }};

}  // namespace tavrin
