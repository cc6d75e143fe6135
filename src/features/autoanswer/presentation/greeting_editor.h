#pragma once
// GreetingEditor: one visit of the greeting editor, without a display. It
// records a greeting with the microphone or takes an imported WAV, keeps the
// name, saves the greeting, and on leaving deletes every file it made during
// the visit except the one a save kept. The screen maps present() onto its
// widgets and shows the texts the commands hand back as error toasts.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/domain/auto_answer.h"
#include "src/features/autoanswer/presentation/greetings_screen_model.h"
#include "tavrin_sip/src/sip_engine.h"

namespace tavrin {

class GreetingEditor {
 public:
  static constexpr const char* kEmptyRecording = "La grabación quedó vacía: probá de nuevo";
  static constexpr const char* kNotWav = "El archivo no es un WAV";

  GreetingEditor(platform::state::Container& container, std::optional<Greeting> editing);
  ~GreetingEditor();
  GreetingEditor(const GreetingEditor&) = delete;
  GreetingEditor& operator=(const GreetingEditor&) = delete;

  GreetingEditState present() const { return model_.present(); }
  const GreetingEditModel& model() const { return model_; }
  // A name or a sound other than the one the visit opened with, or a
  // recording under way, that no save has kept: an Escape keeps the screen.
  bool hasUnsavedChanges() const;
  // Called after every change of what present() gives (the recording clock too).
  std::function<void()> onChange;

  void setName(std::string name);
  // Starts or stops the microphone; the error text to show, if any.
  platform::Task<std::optional<std::string>> toggleRecording();
  // A chosen file, with the duration its WAV header gives (none: not a WAV);
  // the error text to show, if any. File errors reach the caller.
  platform::Task<std::optional<std::string>> importWav(
      std::string source, std::string fileName, std::optional<std::chrono::microseconds> duration);
  // Stores the greeting (it may become the general one); none when saving is
  // not allowed now.
  platform::Task<std::optional<Greeting>> save();
  // The visit ends: stops a recording and deletes the visit's files (all but
  // the saved one). The destructor does it too.
  void leave();

 private:
  void changed();

  platform::state::Container& container_;
  std::shared_ptr<SipEngine> engine_;
  std::optional<Greeting> editing_;
  GreetingEditModel model_;
  std::optional<platform::TimePoint> recordingSince_;
  std::string recordingPath_;
  platform::Timer clock_;
  std::set<std::string> newFiles_;
  bool saved_ = false;
  bool left_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace tavrin
