#include "src/features/autoanswer/presentation/greeting_editor.h"

#include <utility>

#include "src/features/autoanswer/data/audio_files_io.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/call/data/sip_engine_provider.h"

namespace tavrin {

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

GreetingEditor::GreetingEditor(platform::state::Container& container,
                               std::optional<Greeting> editing)
    : container_(container),
      engine_(container.read(sipEngineProvider)),
      editing_(std::move(editing)) {
  model_.editing = editing_.has_value();
  if (editing_) {
    model_.name = editing_->name;
    model_.audioPath = editing_->path;
    model_.audioDuration = editing_->duration;
  }
}

bool GreetingEditor::hasUnsavedChanges() const {
  if (saved_) return false;
  if (model_.recordingElapsed) return true;
  const std::string openedName = editing_ ? editing_->name : std::string();
  const std::optional<std::string> openedAudio =
      editing_ ? std::optional<std::string>(editing_->path) : std::nullopt;
  return model_.name != openedName || model_.audioPath != openedAudio;
}

GreetingEditor::~GreetingEditor() {
  leave();
  life_.reset();
}

void GreetingEditor::changed() {
  if (onChange) onChange();
}

void GreetingEditor::setName(std::string name) {
  model_.name = std::move(name);
  changed();
}

platform::Task<std::optional<std::string>> GreetingEditor::toggleRecording() {
  const std::weak_ptr<int> life = life_;
  const std::shared_ptr<SipEngine> engine = engine_;
  if (!recordingSince_) {
    // No preview may play into the microphone.
    co_await engine->stopLocalPlayback();
    if (life.expired()) co_return std::nullopt;
    const std::string path = newGreetingPath();
    try {
      co_await engine->startMicRecording(path, std::nullopt);
    } catch (const SipException& e) {
      co_return e.message();
    }
    if (life.expired()) co_return std::nullopt;
    newFiles_.insert(path);
    recordingPath_ = path;
    recordingSince_ = platform::now();
    model_.recordingElapsed = std::chrono::microseconds(0);
    clock_ = platform::Timer::periodic(250, [this] {
      model_.recordingElapsed =
          std::chrono::duration_cast<std::chrono::microseconds>(platform::now() - *recordingSince_);
      changed();
    });
    changed();
    co_return std::nullopt;
  }

  clock_.cancel();
  const std::chrono::milliseconds recorded = co_await engine->stopMicRecording();
  if (life.expired()) co_return std::nullopt;
  recordingSince_.reset();
  model_.recordingElapsed.reset();
  std::optional<std::string> error;
  if (GreetingEditModel::longEnough(recorded)) {
    model_.audioPath = recordingPath_;
    model_.audioDuration = recorded;
  } else {
    error = kEmptyRecording;
  }
  changed();
  co_return error;
}

platform::Task<std::optional<std::string>> GreetingEditor::importWav(
    std::string source, std::string fileName, std::optional<std::chrono::microseconds> duration) {
  const std::weak_ptr<int> life = life_;
  if (!duration) co_return std::string(kNotWav);
  // Stored as the engine plays it (16-bit PCM); an encoding that cannot be
  // converted is refused rather than played to callers as silence.
  std::optional<std::string> refused;
  std::string copy;
  try {
    auto copying = copyPlayableWav(source, newGreetingPath());
    copy = co_await copying;
  } catch (const WavNotPlayableError& e) {
    refused = e.what();
  }
  if (refused) co_return refused;
  if (life.expired()) co_return std::nullopt;
  newFiles_.insert(copy);
  if (trimmed(model_.name).empty()) model_.name = GreetingEditModel::nameFromFile(fileName);
  model_.audioPath = copy;
  model_.audioDuration = *duration;
  changed();
  co_return std::nullopt;
}

platform::Task<std::optional<Greeting>> GreetingEditor::save() {
  if (!present().saveEnabled) co_return std::nullopt;
  const std::string name = trimmed(model_.name);
  Greeting greeting =
      editing_ ? editing_->copyWith(
                     {.name = name, .path = *model_.audioPath, .duration = model_.audioDuration})
               : Greeting{Greeting::newId(), name, *model_.audioPath, model_.audioDuration};
  saved_ = true;
  co_await container_.notifier(greetingsProvider).save(greeting);
  co_return greeting;
}

void GreetingEditor::leave() {
  if (left_) return;
  left_ = true;
  clock_.cancel();
  if (recordingSince_) {
    platform::detach(engine_->stopMicRecording());
    recordingSince_.reset();
  }
  for (const std::string& path : newFiles_) {
    if (saved_ && model_.audioPath == path) continue;
    platform::detach(deleteAudioFile(path));
  }
}

}  // namespace tavrin
