#pragma once
// AudioProfilesScreen: the content of the "Perfiles de audio" screen: the
// help text, the global profile and ringtone fields, "Nuevo perfil", the fixed
// "Automático" entry and one entry per stored profile with its devices and how
// many lines and centrals use it.
//
// It carries no header of its own: kStackTitle is what a stack screen shows
// for it. openEditor is asked to open the profile editor (none: a new
// profile) as a subscreen, which the hosting stack does.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/audio/domain/audio_profile.h"
#include "src/features/audio/presentation/audio_profile_texts.h"
#include "src/features/audio/widgets/audio_profile_field.h"
#include "src/features/audio/widgets/cascade_ringtone_field.h"
#include "velkira/src/ui/widgets/velkira_constrained_bin.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class AudioProfilesScreen : public Gtk::ScrolledWindow {
 public:
  static constexpr const char* kStackTitle = "Perfiles de audio";

  AudioProfilesScreen(platform::state::Container& container,
                      std::function<void(std::optional<AudioProfile>)> openEditor);
  ~AudioProfilesScreen() override;

  std::string stackTitle() const { return kStackTitle; }

 private:
  void showProfiles();

  VelkiraElementScope scope_;
  std::function<void(std::optional<AudioProfile>)> openEditor_;
  std::string profileKey_;

  // A form reads best in a column of limited width, also in a wide window.
  VelkiraConstrainedBin bin_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label help_;
  // The global choices: the same fields as on the line and central editors.
  AudioProfileField profile_;
  CascadeRingtoneField ringtone_;
  Gtk::Button newProfile_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 4};
  std::vector<std::unique_ptr<Gtk::Widget>> rows_;  // the entries of list_, rebuilt on a change
};

}  // namespace tavrin
