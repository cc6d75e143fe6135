#pragma once
// AudioProfileEditor: the content of the audio profile editor screen, built on
// AudioProfileEditorModel (its decisions) and showing its state: the name, the
// three device rows with their tests, the microphone test's waveform and
// caption, "Guardar" and, for a stored profile, "Borrar perfil".
//
// It carries no header of its own: stackTitle() is the title a stack screen
// shows for it. closeScreen is asked once a save or a delete is done; the
// test recording, playback and file end when the widget goes away.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/subscription.h"
#include "platform/state/container.h"
#include "src/features/audio/presentation/audio_profile_editor_model.h"
#include "src/features/audio/widgets/audio_waveform.h"
#include "velkira/src/ui/widgets/velkira_constrained_bin.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class AudioProfileEditor : public Gtk::ScrolledWindow {
 public:
  AudioProfileEditor(platform::state::Container& container, std::optional<AudioProfile> editing,
                     std::function<void()> closeScreen);
  ~AudioProfileEditor() override;

  std::string stackTitle() const { return model_->state().stackTitle(); }
  AudioProfileEditorModel& model() { return *model_; }

 private:
  struct DeviceRowWidgets {
    Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box field{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label label;
    Gtk::ComboBoxText combo;
    Gtk::Button test;
    VelkiraIconView icon{{}, 22};
    std::string shownKey;  // what the combo was last filled from
  };

  void build();
  void buildDeviceRow(DeviceRowWidgets& row, const char* label, DeviceRow which);
  void show(const AudioProfileEditorState& s);
  void fill(DeviceRowWidgets& row, DeviceRow which, const AudioProfileEditorState& s);
  void confirmDelete();

  std::shared_ptr<AudioProfileEditorModel> model_;
  platform::Subscription sub_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool filling_ = false;

  // A form reads best in a column of limited width, also in a wide window.
  VelkiraConstrainedBin bin_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label nameLabel_{"Nombre"};
  Gtk::Entry name_;
  Gtk::Label nameHint_;
  Gtk::Box devicesHead_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label devicesTitle_{"DISPOSITIVOS"};
  Gtk::Button rescan_;
  Gtk::ProgressBar loading_;
  Gtk::Label devicesError_;
  Gtk::Label help_;
  DeviceRowWidgets mic_, output_, ringer_;
  AudioWaveform waveform_{56};
  Gtk::Label caption_;
  Gtk::Button save_;
  Gtk::Button delete_;
};

}  // namespace tavrin
