#pragma once
// RingtoneField: a ringtone chooser: a drop-down (the inherit entry, the
// engine's stock ring files, the imported WAV files, the current value when
// it is none of those, and "Agregar un archivo WAV…") and a preview button.
//
// The field shows the value it was last given (set) or the one the operator
// last chose; a choice goes to the change callback (none: the inherit entry),
// an imported file as its new path. Its error toasts show only while it is on
// screen, and a preview still playing when it goes away is stopped.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/presentation/audio_profile_texts.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class RingtoneField : public Gtk::Box {
 public:
  using OnChange = std::function<void(std::optional<std::string>)>;

  RingtoneField(platform::state::Container& container, std::string label,
                std::optional<std::string> value, std::string inheritText, OnChange onChange,
                std::optional<std::string> previewValue = std::nullopt);
  ~RingtoneField() override;

  // What the field shows again: its value, its inherit text and what the
  // preview plays while no value is set.
  void set(std::optional<std::string> value, std::string inheritText,
           std::optional<std::string> previewValue);
  const std::optional<std::string>& value() const { return value_; }
  // For a form that sets its own captions above its fields.
  void hideTitle() {
    title_.hide();
    title_.set_no_show_all(true);
  }

  Gtk::ComboBoxText& dropdown() { return dropdown_; }
  Gtk::Button& previewButton() { return preview_; }

 private:
  void show();
  void onChosen();
  void choose(std::optional<std::string> value);
  void import();
  platform::Task<void> togglePreview(VelkiraAliveToken alive);
  void showPlaying(bool playing);

  std::optional<std::string> value_;
  std::string inheritText_;
  OnChange onChange_;
  std::optional<std::string> previewValue_;
  bool filling_ = false;
  bool previewing_ = false;
  std::vector<FieldChoice> choices_;
  std::string shownKey_;

  Gtk::Label title_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VelkiraIconView icon_;
  Gtk::ComboBoxText dropdown_;
  Gtk::Button preview_;
  VelkiraIconView previewIcon_;
  Glib::RefPtr<Gtk::FileChooserNative> chooser_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
