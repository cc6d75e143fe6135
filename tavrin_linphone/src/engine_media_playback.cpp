#include "tavrin_linphone/src/engine_media_playback.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/async/cancelled.h"
#include "tavrin_linphone/src/mic_level.h"
#include "tavrin_linphone/src/scratch_strings.h"
#include "tavrin_sip/src/sip_exception.h"

namespace tavrin {

namespace {

constexpr int kPollMs = 50;
// Longer than one poll, so that the playing loop has closed its player.
constexpr int kStopLocalWaitMs = 60;
constexpr int kDeadlineSlackMs = 3000;
constexpr int kUnknownLengthDeadlineMs = 600000;

// A path with a NUL in it names no file: the library would stop reading it
// there. A folder is no file either: a call's player "plays" one and reports
// success.
bool fileExists(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

EngineMediaPlayback::EngineMediaPlayback(EngineCoreHost& host, EngineCallTable& calls,
                                         EngineAudioRouting& routing)
    : host_(host), calls_(calls), routing_(routing) {}

void EngineMediaPlayback::release() {
  const LinphoneBindings& lp = host_.lp();
  if (micRecorder_) {
    lp.linphone_recorder_close(micRecorder_);
    lp.linphone_recorder_unref(micRecorder_);
    micRecorder_ = nullptr;
  }
  if (localPlayer_) {
    lp.linphone_player_close(localPlayer_);
    lp.linphone_player_unref(localPlayer_);
    localPlayer_ = nullptr;
  }
}

// ---------------------------------------------------------------- playback

platform::Task<void> EngineMediaPlayback::pause(int ms) {
  std::erase_if(pauses_, [](const platform::Timer& timer) { return !timer.active(); });
  platform::Completer<void> done;
  pauses_.push_back(platform::Timer::once(ms, [done]() mutable { done.complete(); }));
  return done.task();
}

platform::Task<void> EngineMediaPlayback::untilPlayed(LinphonePlayer* player,
                                                      std::function<bool()> stillWanted,
                                                      bool tellsLength) {
  const LinphoneBindings& lp = host_.lp();
  const int lengthMs = tellsLength ? lp.linphone_player_get_duration(player) : 0;
  const platform::TimePoint deadline =
      platform::now() + std::chrono::milliseconds(lengthMs < 1 ? kUnknownLengthDeadlineMs
                                                               : kDeadlineSlackMs + lengthMs);
  for (;;) {
    if (!stillWanted() || platform::now() >= deadline) co_return;
    co_await pause(kPollMs);
    if (!host_.core() || !stillWanted()) co_return;
    if (lp.linphone_player_get_state(player) != LinphonePlayerPlaying) co_return;
    if (lengthMs > 0 && lp.linphone_player_get_current_position(player) >= lengthMs) co_return;
  }
}

platform::Task<void> EngineMediaPlayback::playLocal(std::string path,
                                                    std::optional<std::string> outputId) {
  if (!fileExists(path)) throw SipException("No existe el archivo " + path);
  host_.ensureCore();
  co_await stopLocalPlayback();
  // The engine may have been disposed of during that wait.
  const LinphoneBindings& lp = host_.ensureCore();

  if (outputId) {
    bool present = false;
    routing_.withDevices([&](const EngineAudioRouting::DeviceList& devices) {
      for (const AudioDevice& d : devices.infos) present = present || d.id == *outputId;
    });
    if (!present) throw SipException("La salida no está conectada");
  }

  // Without an output the library's player takes its first card, not its
  // playback device: the system's card is named here.
  if (!outputId) outputId = routing_.systemCardId();
  LinphonePlayer* player = nullptr;
  {
    ScratchStrings text;
    player =
        lp.linphone_core_create_local_player(host_.core(), text.orNull(outputId), nullptr, nullptr);
  }
  if (!player) throw SipException("No se pudo usar el parlante");
  localPlayer_ = player;

  // Closes and releases this player; a player whose core is gone already is
  // left alone.
  auto release = [this, player] {
    if (!host_.core()) return;
    host_.lp().linphone_player_close(player);
    host_.lp().linphone_player_unref(player);
  };
  std::exception_ptr failure;
  try {
    {
      ScratchStrings text;
      if (lp.linphone_player_open(player, text(path)) != 0) {
        throw SipException("No se pudo abrir el audio " + path);
      }
    }
    if (lp.linphone_player_start(player) != 0) throw SipException("No se pudo reproducir el audio");
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    try {
      // Named first: GCC 12 may destroy a temporary built inside co_await twice.
      platform::Task<void> played = untilPlayed(
          player, [this, player] { return localPlayer_ == player; }, true);
      co_await played;
    } catch (const platform::Cancelled&) {
      // The engine is going away under the wait: nothing of it may be touched.
      throw;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (localPlayer_ == player) localPlayer_ = nullptr;
  release();
  if (failure) std::rethrow_exception(failure);
}

platform::Task<void> EngineMediaPlayback::stopLocalPlayback() {
  if (!localPlayer_) co_return;
  localPlayer_ = nullptr;
  co_await pause(kStopLocalWaitMs);
}

platform::Task<void> EngineMediaPlayback::playToCall(std::string callId, std::string path) {
  const EngineCallTable::Entry& entry = calls_.require(callId);
  if (!fileExists(path)) throw SipException("No existe el archivo " + path);
  const LinphoneBindings& lp = host_.lp();
  LinphoneCall* const call = entry.native;
  LinphonePlayer* const player = lp.linphone_call_get_player(call);
  if (!player) throw SipException("La llamada no tiene audio para reproducir");
  {
    ScratchStrings text;
    if (lp.linphone_player_open(player, text(path)) != 0) {
      throw SipException("No se pudo abrir el audio " + path);
    }
  }

  // The entry may go while the playback runs (the call is released, or the
  // engine closes), so it is looked up again at every step; the id as well, in
  // case a later call took over the released call's address.
  auto live = [this, call, callId] {
    const EngineCallTable::Entry* current = calls_.find(call);
    return current && current->call.id == callId && !current->call.isOver();
  };
  std::exception_ptr failure;
  try {
    if (lp.linphone_player_start(player) != 0) throw SipException("No se pudo reproducir el audio");
    // A call's player tells neither its length nor its position (liblinphone
    // 5.1 leaves both unimplemented and would call through a null pointer):
    // the playback ends when the player stops playing at the end of the file.
    platform::Task<void> played = untilPlayed(player, live, false);
    co_await played;
  } catch (const platform::Cancelled&) {
    throw;  // the engine is going away under the wait: nothing of it may be touched
  } catch (...) {
    failure = std::current_exception();
  }
  // The player belongs to the call: closed while the call lasts, never released.
  if (host_.core() && live()) lp.linphone_player_close(player);
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- call recording

platform::Task<void> EngineMediaPlayback::startRecording(std::string callId) {
  const EngineCallTable::Entry& entry = calls_.require(callId);
  host_.lp().linphone_call_start_recording(entry.native);
  co_return;
}

platform::Task<void> EngineMediaPlayback::stopRecording(std::string callId) {
  if (const EngineCallTable::Entry* entry = calls_.findLive(callId)) {
    host_.lp().linphone_call_stop_recording(entry->native);
  }
  return platform::Task<void>::ready();
}

// ---------------------------------------------------------------- microphone

platform::Task<void> EngineMediaPlayback::startMicRecording(std::string path,
                                                            std::optional<std::string> inputId) {
  host_.ensureCore();
  if (micRecorder_) co_await stopMicRecording();
  const LinphoneBindings& lp = host_.ensureCore();

  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) throw SipException("No se pudo grabar del micrófono");
  }

  // Without an input the recorder records the core's capture device: the
  // system's card.
  LinphoneRecorderParams* params = lp.linphone_core_create_recorder_params(host_.core());
  lp.linphone_recorder_params_set_file_format(params, LinphoneRecorderFileFormatWav);
  if (inputId) {
    bool found = false;
    routing_.withDevices([&](const EngineAudioRouting::DeviceList& devices) {
      for (std::size_t i = 0; i < devices.infos.size(); ++i) {
        if (devices.infos[i].id == *inputId) {
          lp.linphone_recorder_params_set_audio_device(params, devices.natives[i]);
          found = true;
          break;
        }
      }
    });
    if (!found) {
      lp.linphone_recorder_params_unref(params);
      throw SipException("El micrófono no está conectado");
    }
  }
  LinphoneRecorder* recorder = lp.linphone_core_create_recorder(host_.core(), params);
  lp.linphone_recorder_params_unref(params);
  if (!recorder) throw SipException("No se pudo usar el micrófono");

  int result = 0;
  {
    ScratchStrings text;
    result = lp.linphone_recorder_open(recorder, text(path));
  }
  if (result == 0) result = lp.linphone_recorder_start(recorder);
  if (result != 0) {
    lp.linphone_recorder_close(recorder);
    lp.linphone_recorder_unref(recorder);
    throw SipException("No se pudo grabar del micrófono");
  }
  micRecorder_ = recorder;
}

platform::Task<std::chrono::milliseconds> EngineMediaPlayback::stopMicRecording() {
  using std::chrono::milliseconds;
  if (!micRecorder_) return platform::Task<milliseconds>::ready(milliseconds(0));
  LinphoneRecorder* recorder = std::exchange(micRecorder_, nullptr);
  const LinphoneBindings& lp = host_.lp();
  lp.linphone_recorder_pause(recorder);
  const int durationMs = lp.linphone_recorder_get_duration(recorder);
  lp.linphone_recorder_close(recorder);
  lp.linphone_recorder_unref(recorder);
  return platform::Task<milliseconds>::ready(milliseconds(std::max(durationMs, 0)));
}

double EngineMediaPlayback::micRecordingLevel() {
  if (!micRecorder_) return 0;
  return micLevelFromVolume(host_.lp().linphone_recorder_get_capture_volume(micRecorder_));
}

}  // namespace tavrin
