#pragma once
// FeatureCodesScreen ("Códigos de la central"): the general codes, or the
// codes of one central with where each comes from (general, personalised,
// hidden, its own) and the options to personalise, hide or bring back a
// general code there. A row opens the code's form; the two buttons add a code
// to the level shown or reset it. Hundreds of codes are made a part per step
// of the main loop.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/feature_codes/presentation/feature_codes_screen_model.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_readable_width.h"

namespace tavrin {

class FeatureCodesScreen : public Gtk::Box, public VelkiraStackable {
 public:
  // Rows made at most in one step of the main loop.
  static constexpr std::size_t kRowsPerStep = 40;

  FeatureCodesScreen(platform::state::Container& container,
                     std::optional<std::string> centralId = std::nullopt);
  ~FeatureCodesScreen() override;

  std::string stackTitle() const override { return FeatureCodesScreenModel::kTitle; }
  Gtk::Widget* stackContent() override { return this; }

  const FeatureCodesScreenState& state() const { return state_; }
  // How many code rows of the groups shown are in the screen now.
  std::size_t rowsShown() const { return rowsShown_; }
  // Shows another level, as choosing it in "Códigos de" does.
  void showLevel(std::optional<std::string> centralId);

 private:
  void scheduleRefresh();
  void refresh();
  void syncLevels();
  void syncGroups();
  bool addRows();
  Gtk::Widget* rowFor(const FeatureCodeRow& row);
  void openForm(const FeatureCodeRow& row);
  void openNew();
  void act(FeatureCodeRowAction action, const FeatureCodeRow& row);
  platform::Task<void> reset(VelkiraAliveToken alive);

  std::optional<std::string> centralId_;
  FeatureCodesScreenState state_;
  bool refreshPending_ = false;
  bool syncing_ = false;
  std::vector<FeatureCodeLevel> shownLevels_;
  std::vector<FeatureCodeGroupView> shownGroups_;
  Gtk::ScrolledWindow scroller_;
  VelkiraReadableWidth width_;  // the list does not stretch across a wide window
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box levelRow_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label levelCaption_;
  Gtk::ComboBoxText level_;
  Gtk::Label intro_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button add_, reset_;
  Gtk::Box groups_{Gtk::ORIENTATION_VERTICAL, 4};
  std::vector<std::unique_ptr<Gtk::Menu>> menus_;
  std::size_t nextGroup_ = 0, nextRow_ = 0, rowsShown_ = 0;
  sigc::connection groupsStep_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
