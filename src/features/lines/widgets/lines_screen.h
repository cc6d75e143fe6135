#pragma once
// LinesScreen: the root of the "Líneas" section. The head (search, filter and
// tag chips, details, sort, centrals, new line) in a collapsible block, the
// selection bar while lines are selected, and the list of the visible lines.
// What shows comes whole from LinesScreenModel; rows are kept by line id and
// only those whose view changed are updated, so a registration or call update
// on one of fifty lines touches one row. New rows are made a part per step of
// the main loop, so a board of hundreds of lines never holds the window up.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/centrals/widgets/central_filter_chip.h"
#include "src/features/lines/presentation/lines_screen_model.h"
#include "src/features/lines/widgets/line_auto_answer_screen.h"
#include "src/features/lines/widgets/line_row.h"
#include "velkira/src/ui/navigation/collapsible_filters.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class LinesScreen : public Gtk::Box, public VelkiraStackable {
 public:
  // The screens of other features it opens (the line's editor, a new line,
  // the centrals), handed in by whoever builds it so the lines do not depend
  // on those features; without one, its button stays out of the screen.
  struct Opens {
    std::function<VelkiraStackablePtr(const SipAccount& line)> editLine{};
    std::function<VelkiraStackablePtr(std::optional<std::string> centralId)> newLine{};
    std::function<VelkiraStackablePtr()> centrals{};
    // The greeting screens a line's answering machine opens.
    LineAutoAnswerScreen::Opens autoAnswer{};
  };

  // The rows' own stylesheet (their tints and the registration colours).
  static std::string stylesheet();

  explicit LinesScreen(platform::state::Container& container);
  LinesScreen(platform::state::Container& container, Opens opens);
  ~LinesScreen() override;

  // Rows made at most in one step of the main loop.
  static constexpr std::size_t kRowsPerStep = 20;

  std::string stackTitle() const override { return "Líneas"; }
  Gtk::Widget* stackContent() override { return this; }

  const LinesScreenView& view() const { return view_; }
  LinesScreenModel& model() { return *model_; }
  // How many row widgets were made since the screen was built.
  int rowsMade() const { return rowsMade_; }
  // How many rows are in the list now.
  std::size_t rowsShown() const { return rows_.size(); }
  // How many row updates were applied since the screen was built.
  int rowsUpdated() const { return rowsUpdated_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void refresh();
  void queueRefresh();
  void apply(const LinesScreenView& view);
  void applyChips(const LinesScreenView& view);
  void applyRows(const LinesScreenView& view);
  // The central chip hides itself below two centrals; its cell in the chips
  // goes with it, leaving no gap.
  void fitCentralChip();
  void showToast(const LineToast& toast);
  // Runs a row's command, then refreshes and shows its toast; with the id of
  // a line whose switch was flicked, that switch then shows the line's state.
  void runRow(platform::Task<std::optional<LineToast>> task,
              std::optional<std::string> switchedLine = std::nullopt);
  void runBulk(platform::Task<LineToast> task);
  void openAutoAnswer(const std::string& lineId);
  void openAudioProfile(const std::string& lineId);
  void openTagLines();
  void openEditor(const std::string& lineId);

  std::shared_ptr<LinesScreenModel> model_;
  Opens opens_;
  LinesScreenView view_;
  bool applying_ = false;
  bool refreshQueued_ = false;
  int rowsMade_ = 0;
  int rowsUpdated_ = 0;

  // The head.
  Gtk::Box searchBox_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Entry search_;
  Gtk::Button clearSearch_;
  Gtk::FlowBox chips_;
  CentralFilterChip centralChip_;
  std::vector<std::unique_ptr<Gtk::ToggleButton>> filterChips_;
  std::vector<std::unique_ptr<Gtk::ToggleButton>> tagChips_;
  Gtk::ToggleButton details_;
  Gtk::MenuButton sort_;
  Gtk::Menu sortMenu_;
  Gtk::Button centrals_;
  Gtk::Button addLine_;
  std::unique_ptr<CollapsibleFilters> head_;
  // The selection bar.
  Gtk::Box selectionBar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button cancelSelection_, selectAll_, bulkRegister_, bulkUnregister_, bulkTag_;
  Gtk::Label selectionText_;
  // The body.
  Gtk::ScrolledWindow scroller_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label empty_;
  std::map<std::string, std::unique_ptr<LineRow>> rows_;
  std::vector<std::string> order_;
  sigc::connection rowsStep_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
