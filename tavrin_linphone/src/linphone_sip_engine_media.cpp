// The engine's audio operations: the device walk and list, ringtones, the key
// tone, call recording, playback into a call and on a local output, and the
// microphone recording with its level.
//
// Playbacks are followed by polling the player every 50 ms rather than by the
// library's callbacks; stopLocalPlayback relies on that period.
#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "tavrin_linphone/src/bctbx_list.h"
#include "tavrin_linphone/src/c_string.h"
#include "tavrin_linphone/src/linphone_sip_engine.h"
#include "tavrin_linphone/src/mic_level.h"
#include "tavrin_linphone/src/scratch_strings.h"

namespace tavrin {

namespace {

constexpr std::string_view kBuiltinPrefix = "builtin:";

// The stock ring sounds the library ships beside its default ring, in order.
constexpr std::array<std::string_view, 7> kStockRingtones = {"notes_of_the_optimistic.mkv",
                                                             "oldphone-mono.wav",
                                                             "four_hands_together.mkv",
                                                             "house_keeping.mkv",
                                                             "its_a_game.mkv",
                                                             "leaving_dreams.mkv",
                                                             "soft_as_snow.mkv"};

constexpr int kPollMs = 50;
// Longer than one poll, so that the playing loop has closed its player.
constexpr int kStopLocalWaitMs = 60;
constexpr int kKeyToneMs = 120;
constexpr int kDeadlineSlackMs = 3000;
constexpr int kUnknownLengthDeadlineMs = 600000;
// The dial pad's DTMF keys. Anything else (including a character that takes
// more than one byte) gets no tone instead of a truncated code.
constexpr std::string_view kToneKeys = "0123456789*#ABCD";

// A path with a NUL in it names no file: the library would stop reading it
// there. A folder is no file either: a call's player "plays" one and reports
// success.
bool fileExists(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

void LinphoneSipEngine::withDevices(const std::function<void(const std::vector<DeviceRef>&)>& fn) {
  const LinphoneBindings& lp = *lp_;
  // Released when this goes, also when fn throws.
  const BctbxList list(lp, lp.linphone_core_get_extended_audio_devices(core_),
                       lp.linphone_audio_device_unref);
  std::vector<DeviceRef> devices;
  for (LinphoneAudioDevice* device : list.items<LinphoneAudioDevice>()) {
    const std::optional<std::string> id = readCString(lp.linphone_audio_device_get_id(device));
    if (!id) continue;
    DeviceRef ref;
    ref.device = device;
    ref.info.id = *id;
    ref.info.name = readCString(lp.linphone_audio_device_get_device_name(device)).value_or(*id);
    // The library gives the masked bit, not 1.
    ref.info.canRecord =
        lp.linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityRecord) != 0;
    ref.info.canPlay =
        lp.linphone_audio_device_has_capability(device, LinphoneAudioDeviceCapabilityPlay) != 0;
    devices.push_back(std::move(ref));
  }
  fn(devices);
}

std::optional<std::string> LinphoneSipEngine::ringtoneFileFor(const std::string& ringtone) const {
  std::error_code error;
  if (ringtone.starts_with(kBuiltinPrefix)) {
    const std::string_view name = std::string_view(ringtone).substr(kBuiltinPrefix.size());
    if (!defaultRingFile_ ||
        std::find(kStockRingtones.begin(), kStockRingtones.end(), name) == kStockRingtones.end()) {
      return std::nullopt;
    }
    const std::string path =
        std::filesystem::path(*defaultRingFile_).parent_path().string() + "/" + std::string(name);
    if (std::filesystem::exists(path, error)) return path;
    return std::nullopt;
  }
  if (std::filesystem::exists(ringtone, error)) return ringtone;
  return std::nullopt;
}

// ---------------------------------------------------------------- devices and sounds

platform::Task<std::vector<AudioDevice>> LinphoneSipEngine::audioDevices(bool reload) {
  const LinphoneBindings& lp = ensureCore();
  if (reload) lp.linphone_core_reload_sound_devices(core_);
  std::vector<AudioDevice> out;
  withDevices([&](const std::vector<DeviceRef>& devices) {
    for (const DeviceRef& d : devices) out.push_back(d.info);
  });
  return platform::Task<std::vector<AudioDevice>>::ready(std::move(out));
}

platform::Task<std::vector<std::string>> LinphoneSipEngine::builtInRingtones() {
  ensureCore();
  std::vector<std::string> names;
  for (std::string_view name : kStockRingtones) {
    if (ringtoneFileFor(std::string(kBuiltinPrefix) + std::string(name))) {
      names.emplace_back(name);
    }
  }
  return platform::Task<std::vector<std::string>>::ready(std::move(names));
}

platform::Task<std::optional<std::string>> LinphoneSipEngine::ringtoneFile(std::string ringtone) {
  ensureCore();
  return platform::Task<std::optional<std::string>>::ready(ringtoneFileFor(ringtone));
}

platform::Task<void> LinphoneSipEngine::playKeyTone(std::string key) {
  if (key.size() != 1 || kToneKeys.find(key[0]) == std::string_view::npos) {
    return platform::Task<void>::ready();
  }
  const LinphoneBindings& lp = ensureCore();
  lp.linphone_core_play_dtmf(core_, key[0], kKeyToneMs);
  return platform::Task<void>::ready();
}

// ---------------------------------------------------------------- playback

platform::Task<void> LinphoneSipEngine::mediaPause(int ms) {
  std::erase_if(mediaWaits_, [](const platform::Timer& timer) { return !timer.active(); });
  platform::Completer<void> done;
  mediaWaits_.push_back(platform::Timer::once(ms, [done]() mutable { done.complete(); }));
  return done.task();
}

platform::Task<void> LinphoneSipEngine::untilPlayed(LinphonePlayer* player,
                                                    std::function<bool()> stillWanted,
                                                    bool tellsLength) {
  const int lengthMs = tellsLength ? lp_->linphone_player_get_duration(player) : 0;
  const platform::TimePoint deadline =
      platform::now() + std::chrono::milliseconds(lengthMs < 1 ? kUnknownLengthDeadlineMs
                                                               : kDeadlineSlackMs + lengthMs);
  for (;;) {
    if (!stillWanted() || platform::now() >= deadline) co_return;
    co_await mediaPause(kPollMs);
    if (!core_ || !stillWanted()) co_return;
    if (lp_->linphone_player_get_state(player) != LinphonePlayerPlaying) co_return;
    if (lengthMs > 0 && lp_->linphone_player_get_current_position(player) >= lengthMs) co_return;
  }
}

platform::Task<void> LinphoneSipEngine::playLocal(std::string path,
                                                  std::optional<std::string> outputId) {
  if (!fileExists(path)) throw SipException("No existe el archivo " + path);
  ensureCore();
  co_await stopLocalPlayback();
  // The engine may have been disposed of during that wait.
  const LinphoneBindings& lp = ensureCore();

  if (outputId) {
    bool present = false;
    withDevices([&](const std::vector<DeviceRef>& devices) {
      for (const DeviceRef& d : devices) present = present || d.info.id == *outputId;
    });
    if (!present) throw SipException("La salida no está conectada");
  }

  LinphonePlayer* player = nullptr;
  {
    ScratchStrings text;
    player = lp.linphone_core_create_local_player(core_, text.orNull(outputId), nullptr, nullptr);
  }
  if (!player) throw SipException("No se pudo usar el parlante");
  localPlayer_ = player;

  // Closes and releases this player; a player whose core is gone already is
  // left alone.
  auto release = [this, player] {
    if (!core_) return;
    lp_->linphone_player_close(player);
    lp_->linphone_player_unref(player);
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
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (localPlayer_ == player) localPlayer_ = nullptr;
  release();
  if (failure) std::rethrow_exception(failure);
}

platform::Task<void> LinphoneSipEngine::stopLocalPlayback() {
  if (!localPlayer_) co_return;
  localPlayer_ = nullptr;
  co_await mediaPause(kStopLocalWaitMs);
}

platform::Task<void> LinphoneSipEngine::playToCall(std::string callId, std::string path) {
  CallEntry& entry = require(callId);
  if (!fileExists(path)) throw SipException("No existe el archivo " + path);
  const LinphoneBindings& lp = *lp_;
  LinphoneCall* const call = entry.nativeCall;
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
    const CallEntry* current = findCall(call);
    return current && current->call.id == callId && !current->call.isOver();
  };
  std::exception_ptr failure;
  try {
    check(lp.linphone_player_start(player), "No se pudo reproducir el audio");
    // A call's player tells neither its length nor its position (liblinphone
    // 5.1 leaves both unimplemented and would call through a null pointer):
    // the playback ends when the player stops playing at the end of the file.
    platform::Task<void> played = untilPlayed(player, live, false);
    co_await played;
  } catch (...) {
    failure = std::current_exception();
  }
  // The player belongs to the call: closed while the call lasts, never released.
  if (core_ && live()) lp_->linphone_player_close(player);
  if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- call recording

platform::Task<void> LinphoneSipEngine::startRecording(std::string callId) {
  CallEntry& entry = require(callId);
  lp_->linphone_call_start_recording(entry.nativeCall);
  co_return;
}

platform::Task<void> LinphoneSipEngine::stopRecording(std::string callId) {
  for (const auto& entry : calls_) {
    if (entry->call.id == callId && !entry->call.isOver()) {
      lp_->linphone_call_stop_recording(entry->nativeCall);
    }
  }
  return platform::Task<void>::ready();
}

// ---------------------------------------------------------------- microphone

platform::Task<void> LinphoneSipEngine::startMicRecording(std::string path,
                                                          std::optional<std::string> inputId) {
  ensureCore();
  if (micRecorder_) co_await stopMicRecording();
  const LinphoneBindings& lp = ensureCore();

  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) throw SipException("No se pudo grabar del micrófono");
  }

  LinphoneRecorderParams* params = lp.linphone_core_create_recorder_params(core_);
  lp.linphone_recorder_params_set_file_format(params, LinphoneRecorderFileFormatWav);
  if (inputId) {
    bool found = false;
    withDevices([&](const std::vector<DeviceRef>& devices) {
      for (const DeviceRef& d : devices) {
        if (d.info.id == *inputId) {
          lp.linphone_recorder_params_set_audio_device(params, d.device);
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
  LinphoneRecorder* recorder = lp.linphone_core_create_recorder(core_, params);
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

platform::Task<std::chrono::milliseconds> LinphoneSipEngine::stopMicRecording() {
  using std::chrono::milliseconds;
  if (!micRecorder_) return platform::Task<milliseconds>::ready(milliseconds(0));
  LinphoneRecorder* recorder = std::exchange(micRecorder_, nullptr);
  const LinphoneBindings& lp = *lp_;
  lp.linphone_recorder_pause(recorder);
  const int durationMs = lp.linphone_recorder_get_duration(recorder);
  lp.linphone_recorder_close(recorder);
  lp.linphone_recorder_unref(recorder);
  return platform::Task<milliseconds>::ready(milliseconds(std::max(durationMs, 0)));
}

double LinphoneSipEngine::micRecordingLevel() {
  if (!micRecorder_) return 0;
  return micLevelFromVolume(lp_->linphone_recorder_get_capture_volume(micRecorder_));
}

}  // namespace tavrin
