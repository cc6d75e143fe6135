#pragma once
// AudioProfileField: the drop-down that shows and sets the audio profile at
// one level of the cascade ("Perfil de audio general" globally, "Perfil de
// audio" for a central or a line). Below the global level it starts with the
// inherit entry, "Heredar: <profile> (<where from>)", which clears the level.
//
// On the form of a line that does not exist yet the choice is held
// (deferred) until commit(), which the form runs once the line is saved.
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/presentation/audio_profile_texts.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class AudioProfileField : public Gtk::Box {
 public:
  enum class Write { immediate, deferred };

  AudioProfileField(platform::state::Container& container, CascadeLevel level,
                    std::optional<std::string> key,
                    std::optional<std::string> centralId = std::nullopt,
                    Write write = Write::immediate);

  // The line's central as the form has it now (line level only).
  void setCentral(std::optional<std::string> centralId);
  // Stores a deferred choice (nothing when none was made).
  platform::Task<void> commit();
  // A deferred choice waits for commit().
  bool hasPendingChoice() const { return write_ == Write::deferred && chosen_; }

  Gtk::ComboBoxText& dropdown() { return dropdown_; }

 private:
  void show();
  void onChosen();

  CascadeLevel level_;
  std::optional<std::string> key_, centralId_;
  Write write_;
  bool chosen_ = false;
  std::string pending_;  // "" is the inherit entry
  bool filling_ = false;
  std::vector<FieldChoice> choices_;
  std::string shownKey_;

  Gtk::Label title_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VelkiraIconView icon_;
  Gtk::ComboBoxText dropdown_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
