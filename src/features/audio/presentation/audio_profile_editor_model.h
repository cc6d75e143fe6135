#pragma once
// The audio profile editor's decisions, without widgets: the name and the
// three device choices, the microphone test (up to 30 s, its live level every
// 50 ms, then the recorded file's envelope), playing the test on the chosen
// output and the ringtone on the chosen ringer, saving and deleting. The
// editor widget shows `state()` and calls the commands; the model tells it of
// every change through the notifier's listeners.
//
// The screen's header is data (stackTitle), so that whatever hosts the editor
// shows it. Toasts go to toastSinkProvider and only while the screen is
// shown; the host is asked to close the screen once a save or a delete is done.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/data/async_value.h"
#include "src/features/audio/domain/audio_profile.h"
#include "tavrin_sip/src/audio_device.h"
#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {

inline constexpr int kMicTestLimitMs = 30'000;
inline constexpr int kMicLevelTickMs = 50;
inline constexpr const char* kRingtoneFileMissing = "No se encontró el archivo del timbre";

enum class DeviceRow { microphone, output, ringer };
enum class TestPlaying { nothing, output, ringer };

// One entry of a device dropdown: "Del sistema" (value ""), a listed device,
// or the chosen one that is no longer listed.
struct DeviceEntry {
  std::string label;
  std::string value;
  bool disconnected = false;
  bool operator==(const DeviceEntry&) const = default;
};

struct AudioProfileEditorState {
  std::optional<AudioProfile> editing;  // none: a new profile
  std::string name;
  std::optional<DeviceChoice> input, output, ringer;
  AsyncValue<std::vector<AudioDevice>> devices;
  bool recording = false;
  bool testExists = false;
  platform::TimePoint recordingStart{};
  std::chrono::milliseconds testLength{0};
  std::vector<double> levels;
  TestPlaying playing = TestPlaying::nothing;
  platform::TimePoint now{};  // the time the caption is written for

  std::string stackTitle() const;  // "Nuevo perfil de audio" / "Editar perfil de audio"
  bool canSave() const;            // the trimmed name is not empty
  // The name or a device differs from what the editor opened with (nothing,
  // for a new profile): an Escape keeps the screen.
  bool hasUnsavedChanges() const;
  bool canDelete() const { return editing.has_value(); }
  const std::optional<DeviceChoice>& choice(DeviceRow row) const;
  std::vector<DeviceEntry> entries(DeviceRow row) const;
  // The value the dropdown shows: the chosen id, or "" for the system's.
  std::string shownValue(DeviceRow row) const;

  bool showsWaveform() const { return recording || testExists; }
  std::string caption() const;
  std::string recordTooltip() const;
  std::string outputTooltip() const;
  bool outputEnabled() const { return testExists && !recording; }
  std::string ringerTooltip() const;
  bool ringerEnabled() const { return !recording; }
  std::optional<std::string> devicesError() const;
  bool operator==(const AudioProfileEditorState&) const = default;
};

// "12.3 s": whole milliseconds over 1000 with one decimal.
std::string secondsText(std::chrono::milliseconds ms);

class AudioProfileEditorModel : public platform::state::Notifier<AudioProfileEditorState> {
 public:
  // closeScreen: asked of the host once a save or a delete has finished.
  AudioProfileEditorModel(platform::state::Container& container,
                          std::optional<AudioProfile> editing, std::function<void()> closeScreen);
  ~AudioProfileEditorModel() override;

  void setName(std::string name);
  void choose(DeviceRow row, const std::string& value);
  // "Buscar de nuevo": the engine rescans the sound devices.
  void rescan();
  platform::Task<void> toggleRecording();
  platform::Task<void> testOutput();
  platform::Task<void> testRinger();
  platform::Task<void> save();
  // After the operator confirmed it.
  platform::Task<void> deleteProfile();

  // The screen goes away: the tick stops; a running recording and playback are
  // stopped and the test file deleted, none of it waited for.
  void leave();

 protected:
  void onDispose() override;

 private:
  void update(const std::function<void(AudioProfileEditorState&)>& change);
  void tick();
  platform::Task<void> stopRecording();
  platform::Task<void> stopPlayback();
  platform::Task<void> playTest(TestPlaying which);
  platform::Task<std::optional<std::string>> ringerFile();
  void toast(const std::string& message, bool error);

  platform::state::Container& container_;
  std::shared_ptr<SipEngine> engine_;
  std::function<void()> closeScreen_;
  platform::Timer tick_;
  platform::Subscription devicesSub_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  bool left_ = false;
};

}  // namespace tavrin
