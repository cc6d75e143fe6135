#pragma once
// AccountEditScreen ("Nueva cuenta" / "Editar cuenta"): the form of one SIP
// line on a central. Saving (with or without registering) goes through the
// accounts controller; a keyring that refuses the password leads to the offer
// of the plain file, and the save runs again when the operator accepts. It
// closes itself after a successful save or delete and keeps what was typed
// otherwise. The line's audio profile, ringtone and mute defaults are kept
// at once for an existing line, and with the first save for a new one; an
// existing line's answering machine opens from its own button.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/account/presentation/account_edit_model.h"
#include "src/features/audio/widgets/audio_profile_field.h"
#include "src/features/audio/widgets/cascade_ringtone_field.h"
#include "src/features/centrals/widgets/form_field.h"
#include "src/features/centrals/widgets/reading_order_row.h"
#include "src/features/lines/widgets/call_mute_defaults_field.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_readable_width.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class AccountEditScreen : public Gtk::Box, public VelkiraStackable {
 public:
  AccountEditScreen(platform::state::Container& container, SipAccount account, bool isNew,
                    std::optional<std::string> preselectedCentral = std::nullopt);

  std::string stackTitle() const override { return model_.title(); }
  Gtk::Widget* stackContent() override { return this; }
  // Something typed or chosen differs from what the form opened with.
  bool hasUnsavedChanges() const override;

  const AccountEditModel& model() const { return model_; }
  bool saving() const { return saving_; }

 private:
  void refreshCentrals();
  void readForm();
  // The form as its fields show it now.
  AccountForm shownForm() const;
  void showErrors(const AccountFormErrors& errors);
  void setSaving(bool saving);
  void togglePassword();
  platform::Task<void> fillPassword(VelkiraAliveToken alive);
  platform::Task<void> save(bool withRegistration, VelkiraAliveToken alive);
  platform::Task<void> remove(VelkiraAliveToken alive);
  // The line's profile, ringtone and mute defaults chosen on a new line's
  // form, stored once the line exists.
  platform::Task<void> commitLineSettings();

  AccountEditModel model_;
  AccountForm opened_;  // as the form opened (the saved password once read)
  bool saving_ = false;
  bool passwordShown_ = false;
  bool applying_ = false;
  std::optional<std::string> centralError_;

  Gtk::ScrolledWindow scroller_;
  VelkiraReadableWidth width_;  // forms do not stretch across a wide window
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
  ReadingOrderRow centralRow_{8};
  Gtk::Box centralBox_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label centralTitle_, centralHint_;
  Gtk::ComboBoxText central_;
  Gtk::Button addCentral_, editCentral_;
  FormField user_;
  ReadingOrderRow passwordRow_{4};
  FormField password_{"Contraseña SIP"};
  Gtk::Button eye_;
  VelkiraIconView eyeIcon_;
  FormField label_;
  FormField tags_;
  FormField display_{"Nombre visible para quien recibe (opcional)"};
  Gtk::Expander advanced_{"Avanzado"};
  FormField authUser_;
  Gtk::Expander newLineAudio_{"Audio de la línea"};
  Gtk::Box lineAudio_{Gtk::ORIENTATION_VERTICAL, 14};
  AudioProfileField profile_;
  CascadeRingtoneField ringtone_;
  CallMuteDefaultsField muteDefaults_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Button saveRegister_, saveOnly_{"Guardar sin registrar"};
  Gtk::Box saveRegisterBox_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label saveRegisterLabel_;
  VelkiraIconView saveRegisterIcon_;
  Gtk::Spinner spinner_;
  Gtk::Button autoAnswer_;
  Gtk::Button delete_;
  Gtk::Label note_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
