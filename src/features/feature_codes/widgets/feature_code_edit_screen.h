#pragma once
// FeatureCodeEditScreen: the form of one feature code at one level (general,
// or a central's). Editing a general code at a central's level saves the
// central's own version of it; a new code at a central's level belongs to that
// central only. It closes itself after saving or deleting.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/feature_codes/presentation/feature_codes_screen_model.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_readable_width.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class FeatureCodeEditScreen : public Gtk::Box, public VelkiraStackable {
 public:
  FeatureCodeEditScreen(platform::state::Container& container, FeatureCodeEditModel model);
  ~FeatureCodeEditScreen() override;

  std::string stackTitle() const override { return model_.title(); }
  std::optional<std::string> stackSubtitle() const override { return model_.subtitle(); }
  Gtk::Widget* stackContent() override { return this; }

  const FeatureCodeEditModel& model() const { return model_; }
  FeatureCodeForm form() const;
  // Something typed or chosen differs from what the form opened with.
  bool hasUnsavedChanges() const override;

 private:
  struct Field {
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label title;
    Gtk::Entry entry;
    Gtk::Label note;
    std::string hint;
  };
  void addField(Field& field, const std::string& title, const std::string& text,
                std::string hint = {});
  void showError(Field& field, const std::optional<std::string>& error);
  void showKind();
  platform::Task<void> save(VelkiraAliveToken alive);
  platform::Task<void> remove(VelkiraAliveToken alive);

  FeatureCodeEditModel model_;
  FeatureCodeKind kind_;
  FeatureCodeForm opened_;
  bool syncing_ = false;
  bool filtering_ = false;
  Gtk::ScrolledWindow scroller_;
  VelkiraReadableWidth width_;  // forms do not stretch across a wide window
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 14};
  Field label_, code_, group_, argLabel_, description_;
  Gtk::Box kinds_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::ToggleButton dial_, inCall_;
  Gtk::Button save_{"Guardar"};
  Gtk::Label note_;
  Gtk::Button delete_;
  Gtk::Box deleteBox_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VelkiraIconView deleteIcon_;
  Gtk::Label deleteLabel_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
