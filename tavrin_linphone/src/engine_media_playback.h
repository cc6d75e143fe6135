#pragma once
// EngineMediaPlayback: recording and playback: a call's recording, a file
// played into a call or on a local output, and the microphone recording with
// its level. It holds the microphone recorder and the local player, and the
// pauses of its playback loops.
//
// Playbacks are followed by polling the player every 50 ms rather than by the
// library's callbacks; stopLocalPlayback relies on that period. The pauses
// belong to this part: destroying it destroys their waiters without resuming
// them.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "tavrin_linphone/src/bindings.h"
#include "tavrin_linphone/src/engine_audio_routing.h"
#include "tavrin_linphone/src/engine_call_table.h"
#include "tavrin_linphone/src/engine_core_host.h"

namespace tavrin {

class EngineMediaPlayback {
 public:
  EngineMediaPlayback(EngineCoreHost& host, EngineCallTable& calls, EngineAudioRouting& routing);
  EngineMediaPlayback(const EngineMediaPlayback&) = delete;
  EngineMediaPlayback& operator=(const EngineMediaPlayback&) = delete;

  platform::Task<void> startRecording(std::string callId);
  platform::Task<void> stopRecording(std::string callId);
  platform::Task<void> playToCall(std::string callId, std::string path);
  platform::Task<void> playLocal(std::string path, std::optional<std::string> outputId);
  platform::Task<void> stopLocalPlayback();
  platform::Task<void> startMicRecording(std::string path, std::optional<std::string> inputId);
  platform::Task<std::chrono::milliseconds> stopMicRecording();
  double micRecordingLevel();

  // Closes and drops the recorder and the local player still held (the core
  // is being released; dispose normally stopped them already).
  void release();

 private:
  // Completes after ms.
  platform::Task<void> pause(int ms);
  // Completes when a playback is over: stopped, at its end, no longer wanted,
  // or past its deadline (its length + 3 s; 10 min when the length is unknown).
  // Without tellsLength the player is not asked for its length or position
  // (a call's player cannot tell them), so the length counts as unknown.
  platform::Task<void> untilPlayed(LinphonePlayer* player, std::function<bool()> stillWanted,
                                   bool tellsLength);

  EngineCoreHost& host_;
  EngineCallTable& calls_;
  EngineAudioRouting& routing_;
  LinphoneRecorder* micRecorder_ = nullptr;  // one reference, ours
  LinphonePlayer* localPlayer_ = nullptr;    // one reference, ours
  std::vector<platform::Timer> pauses_;
};

}  // namespace tavrin
