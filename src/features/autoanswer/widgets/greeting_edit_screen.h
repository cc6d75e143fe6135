#pragma once
// GreetingEditScreen: records a greeting with the microphone or imports a WAV,
// names it and saves it, or edits an existing one (GreetingEditor does the
// work). Its content only: the heading is data for the host, which also
// supplies the file chooser, reads a chosen file's WAV duration and closes the
// screen after a save.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/presentation/greeting_editor.h"
#include "src/features/autoanswer/presentation/screen_heading.h"
#include "src/features/autoanswer/widgets/audio_play_button.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class GreetingEditScreen : public Gtk::Box {
 public:
  struct ChosenFile {
    std::string path;
    std::string name;  // as the operator saw it
  };
  struct Links {
    // Opens one file filtered to "Audio WAV" (*.wav); none when nothing was chosen.
    std::function<platform::Task<std::optional<ChosenFile>>()> chooseWav;
    // The file's length from its WAV header; none when it is not a WAV.
    std::function<std::optional<std::chrono::microseconds>(const std::string& path)> wavDuration;
    std::function<void(const Greeting&)> saved;  // the caller's callback
    std::function<void()> close;                 // pops the screen
    // Shows the save's toast on a surface that outlives this screen (it
    // closes right after); without it the toast goes to the toast sink.
    std::function<void(const std::string& message)> announce;
  };

  GreetingEditScreen(platform::state::Container& container, std::optional<Greeting> editing,
                     Links links = {});

  ScreenHeading heading() const { return ScreenHeading{editor_.present().title}; }
  GreetingEditor& editor() { return editor_; }

 private:
  void show(const GreetingEditState& s);
  void toast(const std::string& message, bool error);
  platform::Task<void> toggle(VelkiraAliveToken alive);
  platform::Task<void> importFile(VelkiraAliveToken alive);
  platform::Task<void> save(VelkiraAliveToken alive);

  Links links_;
  GreetingEditor editor_;
  Gtk::Label nameLabel_{"Nombre"}, nameHint_, audioHeading_{"AUDIO"}, audioTitle_, audioSubtitle_;
  Gtk::Entry name_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button main_, import_{"Importar WAV…"}, save_{"Guardar"};
  std::unique_ptr<AudioPlayButton> play_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
