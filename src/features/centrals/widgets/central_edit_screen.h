#pragma once
// CentralEditScreen: the form of one central (new or existing). Saving pushes
// the new connection data to the central's accounts; deleting is refused
// while accounts use the central. It closes itself after a save or a delete.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/widgets/audio_profile_field.h"
#include "src/features/audio/widgets/cascade_ringtone_field.h"
#include "src/features/centrals/presentation/central_edit_model.h"
#include "src/features/centrals/widgets/form_field.h"
#include "src/features/centrals/widgets/reading_order_row.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_readable_width.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class CentralEditScreen : public Gtk::Box, public VelkiraStackable {
 public:
  using OnSaved = std::function<void(const Central&)>;
  CentralEditScreen(platform::state::Container& container, std::optional<Central> central,
                    OnSaved onSaved = {});

  std::string stackTitle() const override { return model_.title(); }
  Gtk::Widget* stackContent() override { return this; }
  // Something typed or chosen differs from what the form opened with.
  bool hasUnsavedChanges() const override;

  const CentralEditModel& model() const { return model_; }

 private:
  void readForm();
  // The form as its fields show it now.
  CentralForm shownForm() const;
  void showTransport();
  void showErrors(const CentralFormErrors& errors);
  platform::Task<void> save(VelkiraAliveToken alive);
  platform::Task<void> remove(VelkiraAliveToken alive);

  CentralEditModel model_;
  OnSaved onSaved_;
  CentralForm opened_;
  bool saving_ = false;
  Gtk::ScrolledWindow scroller_;
  VelkiraReadableWidth width_;  // forms do not stretch across a wide window
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 16};
  FormField name_;
  FormField host_{"Host o IP"};
  ReadingOrderRow portRow_{16};
  FormField port_;
  Gtk::Box transportBox_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label transportTitle_;
  Gtk::ComboBoxText transport_;
  FormField ws_{"Gateway WebSocket (wss://...)"};
  Gtk::Label note_;
  Gtk::Button save_{"Guardar"};
  // The central's own audio profile and ringtone (an existing central only).
  std::unique_ptr<AudioProfileField> profile_;
  std::unique_ptr<CascadeRingtoneField> ringtone_;
  Gtk::Button delete_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
