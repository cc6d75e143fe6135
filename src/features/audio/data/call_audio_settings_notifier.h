#pragma once
// The jitter buffer and echo cancellation every call uses, 120 ms and on at
// first, stored under "tavrin_call_audio" as {"jitterBufferMs", "echoCancellation"}.
//
// At load a jitter buffer is taken only when it is an integer among the
// offered sizes (kJitterBufferChoices) and echo cancellation only when it is
// a bool; anything else keeps the current value. setJitterBuffer itself takes
// any value: the settings screen only offers the accepted ones. Write errors
// are swallowed and the change stays in memory.
#include <array>
#include <memory>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "tavrin_sip/src/call_audio_settings.h"

namespace tavrin {

inline constexpr const char* kCallAudioKey = "tavrin_call_audio";
inline constexpr std::array<int, 5> kJitterBufferChoices{60, 100, 120, 150, 200};

class CallAudioSettingsNotifier : public platform::state::Notifier<CallAudioSettings> {
 public:
  CallAudioSettingsNotifier();

  static std::shared_ptr<CallAudioSettingsNotifier> create();

  platform::Task<void> setJitterBuffer(int milliseconds);
  platform::Task<void> setEchoCancellation(bool on);

 private:
  static platform::Task<void> load(std::weak_ptr<CallAudioSettingsNotifier> weak);
  platform::Task<void> change(CallAudioSettings next);
};

inline const platform::state::NotifierProvider<CallAudioSettingsNotifier> callAudioSettingsProvider{
    "callAudioSettingsProvider",
    [](platform::state::Ref&) { return CallAudioSettingsNotifier::create(); }};

}  // namespace tavrin
