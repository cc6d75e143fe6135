#include "src/features/audio/presentation/audio_profile_editor_model.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/audio/domain/device_label.h"
#include "src/features/audio/domain/ringtone.h"
#include "src/features/audio/domain/wav_reader.h"
#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/toast_sink.h"
#include "velkira/src/core/number_text.h"

namespace tavrin {
namespace {

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool fits(DeviceRow row, const AudioDevice& d) {
  return row == DeviceRow::microphone ? d.canRecord : d.canPlay;
}

}  // namespace

std::string secondsText(std::chrono::milliseconds ms) {
  // "1.2 s" on a Spanish desktop too: printf would write "1,2 s".
  return velkira_text::fixedNumber(static_cast<double>(ms.count()) / 1000.0, 1) + " s";
}

std::string AudioProfileEditorState::stackTitle() const {
  return editing ? "Editar perfil de audio" : "Nuevo perfil de audio";
}

bool AudioProfileEditorState::canSave() const {
  return !trimmed(name).empty();
}

bool AudioProfileEditorState::hasUnsavedChanges() const {
  if (!editing) return !name.empty() || input || output || ringer;
  return name != editing->name || input != editing->input || output != editing->output ||
         ringer != editing->ringer;
}

const std::optional<DeviceChoice>& AudioProfileEditorState::choice(DeviceRow row) const {
  switch (row) {
    case DeviceRow::microphone:
      return input;
    case DeviceRow::output:
      return output;
    case DeviceRow::ringer:
      break;
  }
  return ringer;
}

std::vector<DeviceEntry> AudioProfileEditorState::entries(DeviceRow row) const {
  std::vector<DeviceEntry> out{{"Del sistema", "", false}};
  const std::optional<DeviceChoice>& chosen = choice(row);
  bool chosenListed = false;
  for (const AudioDevice& d : devices.valueOrEmpty()) {
    if (!fits(row, d)) continue;
    out.push_back({deviceLabel(d.name), d.id, false});
    chosenListed = chosenListed || (chosen && chosen->id == d.id);
  }
  if (chosen && !chosenListed) {
    out.push_back({deviceLabel(chosen->name) + " (desconectado)", chosen->id, true});
  }
  return out;
}

std::string AudioProfileEditorState::shownValue(DeviceRow row) const {
  const std::optional<DeviceChoice>& chosen = choice(row);
  return chosen ? chosen->id : "";
}

std::string AudioProfileEditorState::caption() const {
  if (recording) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - recordingStart);
    return "Grabando… " + secondsText(elapsed) + " (hasta " +
           std::to_string(kMicTestLimitMs / 1000) + " s)";
  }
  return "Prueba de " + secondsText(testLength) + ": escuchala con ▶ en la salida";
}

std::string AudioProfileEditorState::recordTooltip() const {
  return recording ? "Parar la grabación" : "Grabar una prueba con este micrófono";
}

std::string AudioProfileEditorState::outputTooltip() const {
  if (!testExists) return "Grabá primero una prueba con el micrófono";
  return playing == TestPlaying::output ? "Parar" : "Escuchar la prueba por esta salida";
}

std::string AudioProfileEditorState::ringerTooltip() const {
  return playing == TestPlaying::ringer ? "Parar" : "Hacer sonar el timbre acá";
}

std::optional<std::string> AudioProfileEditorState::devicesError() const {
  if (!devices.error) return std::nullopt;
  return "No se pudieron leer los dispositivos: " + *devices.error;
}

AudioProfileEditorModel::AudioProfileEditorModel(platform::state::Container& container,
                                                 std::optional<AudioProfile> editing,
                                                 std::function<void()> closeScreen)
    : platform::state::Notifier<AudioProfileEditorState>([&] {
        AudioProfileEditorState s;
        if (editing) {
          s.name = editing->name;
          s.input = editing->input;
          s.output = editing->output;
          s.ringer = editing->ringer;
        }
        s.editing = std::move(editing);
        s.devices = container.read(audioDevicesProvider);
        s.now = platform::now();
        return s;
      }()),
      container_(container),
      engine_(container.read(sipEngineProvider)),
      closeScreen_(std::move(closeScreen)) {
  devicesSub_ = container_.listen(
      audioDevicesProvider, [this](const auto&, const AsyncValue<std::vector<AudioDevice>>& d) {
        update([&](AudioProfileEditorState& s) { s.devices = d; });
      });
}

AudioProfileEditorModel::~AudioProfileEditorModel() {
  leave();
}

void AudioProfileEditorModel::onDispose() {
  leave();
}

void AudioProfileEditorModel::update(const std::function<void(AudioProfileEditorState&)>& change) {
  if (left_) return;
  AudioProfileEditorState next = state();
  change(next);
  next.now = platform::now();
  setState(std::move(next));
}

void AudioProfileEditorModel::toast(const std::string& message, bool error) {
  if (left_) return;
  container_.read(toastSinkProvider)->show(message, error ? ToastType::error : ToastType::success);
}

void AudioProfileEditorModel::setName(std::string name) {
  update([&](AudioProfileEditorState& s) { s.name = std::move(name); });
}

void AudioProfileEditorModel::choose(DeviceRow row, const std::string& value) {
  update([&](AudioProfileEditorState& s) {
    std::optional<DeviceChoice>& target = row == DeviceRow::microphone ? s.input
                                          : row == DeviceRow::output   ? s.output
                                                                       : s.ringer;
    if (value.empty()) {
      target.reset();
      return;
    }
    for (const AudioDevice& d : s.devices.valueOrEmpty()) {
      if (d.id == value && fits(row, d)) {
        target = DeviceChoice{d.id, d.name};
        return;
      }
    }
    // The "(desconectado)" entry: the choice stays as it is.
  });
}

void AudioProfileEditorModel::rescan() {
  container_.notifier(audioDevicesProvider).reload();
}

platform::Task<void> AudioProfileEditorModel::stopPlayback() {
  if (state().playing == TestPlaying::nothing) co_return;
  std::shared_ptr<SipEngine> engine = engine_;
  auto stop = engine->stopLocalPlayback();
  co_await stop;
}

platform::Task<void> AudioProfileEditorModel::toggleRecording() {
  if (state().recording) {
    auto stop = stopRecording();
    co_await stop;
    co_return;
  }
  std::weak_ptr<int> life = life_;
  std::shared_ptr<SipEngine> engine = engine_;
  auto quiet = stopPlayback();
  co_await quiet;
  if (life.expired()) co_return;
  const std::optional<std::string> inputId =
      state().input ? std::optional<std::string>(state().input->id) : std::nullopt;
  // Named tasks, not temporaries, in every co_await: GCC 12 may destroy a
  // temporary of a co_await expression twice.
  bool started = false;
  try {
    auto start = engine->startMicRecording(microphoneTestPath(), inputId);
    co_await start;
    started = true;
  } catch (const SipException& e) {
    if (!life.expired()) toast(e.message(), true);
  }
  if (!started || life.expired()) co_return;
  update([](AudioProfileEditorState& s) {
    s.recording = true;
    s.recordingStart = platform::now();
    s.levels.clear();
  });
  tick_ = platform::Timer::periodic(kMicLevelTickMs, [this, life] {
    if (!life.expired()) tick();
  });
}

void AudioProfileEditorModel::tick() {
  if (!state().recording) return;
  if (platform::now() - state().recordingStart < std::chrono::milliseconds(kMicTestLimitMs)) {
    const double level = engine_->micRecordingLevel();
    update([level](AudioProfileEditorState& s) { s.levels.push_back(level); });
    return;
  }
  platform::detach(stopRecording());
}

platform::Task<void> AudioProfileEditorModel::stopRecording() {
  tick_.cancel();
  std::weak_ptr<int> life = life_;
  std::shared_ptr<SipEngine> engine = engine_;
  auto stop = engine->stopMicRecording();
  const std::chrono::milliseconds length = co_await stop;
  std::optional<std::vector<double>> envelope;
  auto read = readAudioFile(microphoneTestPath());
  if (auto bytes = co_await read) envelope = wavPeaks(*bytes);
  if (life.expired()) co_return;
  update([&](AudioProfileEditorState& s) {
    s.recording = false;
    s.testExists = true;
    s.testLength = length;
    if (envelope) s.levels = std::move(*envelope);
  });
}

platform::Task<std::optional<std::string>> AudioProfileEditorModel::ringerFile() {
  std::shared_ptr<SipEngine> engine = engine_;
  const std::optional<std::string> global =
      resolveRingtone(container_.read(ringtoneSettingsProvider)).value;
  auto chosen = engine->ringtoneFile(global.value_or(kDefaultRingtone));
  if (std::optional<std::string> file = co_await chosen) co_return file;
  auto listed = engine->builtInRingtones();
  const std::vector<std::string> stock = co_await listed;
  if (stock.empty()) co_return std::nullopt;
  auto first = engine->ringtoneFile(std::string(kBuiltinPrefix) + stock.front());
  co_return co_await first;
}

platform::Task<void> AudioProfileEditorModel::testOutput() {
  return playTest(TestPlaying::output);
}

platform::Task<void> AudioProfileEditorModel::testRinger() {
  return playTest(TestPlaying::ringer);
}

platform::Task<void> AudioProfileEditorModel::playTest(TestPlaying which) {
  std::weak_ptr<int> life = life_;
  std::shared_ptr<SipEngine> engine = engine_;
  const TestPlaying before = state().playing;
  auto quiet = stopPlayback();
  co_await quiet;
  if (before == which || life.expired()) co_return;

  std::optional<std::string> file;
  if (which == TestPlaying::output) {
    file = microphoneTestPath();
  } else {
    auto found = ringerFile();
    file = co_await found;
  }
  if (life.expired()) co_return;
  if (!file) {
    toast(kRingtoneFileMissing, true);
    co_return;
  }
  const std::optional<DeviceChoice>& device =
      which == TestPlaying::output ? state().output : state().ringer;
  const std::optional<std::string> deviceId =
      device ? std::optional<std::string>(device->id) : std::nullopt;
  update([which](AudioProfileEditorState& s) { s.playing = which; });
  try {
    auto play = engine->playLocal(*file, deviceId);
    co_await play;
  } catch (const SipException& e) {
    if (!life.expired()) toast(e.message(), true);
  }
  if (life.expired() || state().playing != which) co_return;
  update([](AudioProfileEditorState& s) { s.playing = TestPlaying::nothing; });
}

platform::Task<void> AudioProfileEditorModel::save() {
  const std::string name = trimmed(state().name);
  if (name.empty()) co_return;
  std::weak_ptr<int> life = life_;
  AudioProfile profile{state().editing ? state().editing->id : AudioProfile::newId(), name,
                       state().input, state().output, state().ringer};
  auto saved = container_.notifier(audioSettingsProvider).saveProfile(std::move(profile));
  co_await saved;
  if (life.expired()) co_return;
  toast("Guardado: " + name, false);
  if (closeScreen_) closeScreen_();
}

platform::Task<void> AudioProfileEditorModel::deleteProfile() {
  if (!state().editing) co_return;
  std::weak_ptr<int> life = life_;
  auto deleted = container_.notifier(audioSettingsProvider).deleteProfile(state().editing->id);
  co_await deleted;
  if (!life.expired() && closeScreen_) closeScreen_();
}

void AudioProfileEditorModel::leave() {
  if (left_) return;
  left_ = true;
  life_.reset();
  tick_.cancel();
  devicesSub_.cancel();
  const AudioProfileEditorState& s = state();
  if (s.recording)
    platform::detach([](std::shared_ptr<SipEngine> e) -> platform::Task<void> {
      auto stop = e->stopMicRecording();
      co_await stop;
    }(engine_));
  if (s.playing != TestPlaying::nothing) platform::detach(engine_->stopLocalPlayback());
  if (s.testExists || s.recording) platform::detach(deleteAudioFile(microphoneTestPath()));
}

}  // namespace tavrin
