#pragma once
// HistoryScreen: the calls section's root screen. The search block with the
// view chips, the details switch, the line menu, "Marcar todas como leídas"
// and "Borrar todo el historial"; then the entries that pass, newest first,
// as cards kept by entry id. Rows are made a page at a time as the list is
// scrolled, so a long history opens as fast as a short one.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/togglebutton.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/history/presentation/history_screen_model.h"
#include "velkira/src/ui/navigation/collapsible_filters.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_wrap_box.h"

namespace tavrin {

// Asks before clearing the whole history and every voice message, clears and
// says so in toasts shown at context; completes when done. Also used by the
// settings screen.
platform::Task<void> confirmClearHistory(Gtk::Widget& context, platform::state::Container& c);

class HistoryScreen : public Gtk::Box, public VelkiraStackable {
 public:
  // Rows made at first and on each step of scrolling to the end.
  static constexpr std::size_t kPage = 50;

  explicit HistoryScreen(platform::state::Container& container);
  ~HistoryScreen() override;

  std::string stackTitle() const override { return HistoryScreenModel::kTitle; }
  Gtk::Widget* stackContent() override { return this; }

  const HistoryScreenState& state() const { return state_; }
  // How many rows exist as widgets now.
  std::size_t builtRows() const { return rows_.size(); }
  // Makes the next page of rows (what reaching the list's end does).
  void showMore();

 private:
  struct RowView;
  void scheduleRefresh();
  void refresh();
  void syncRows();
  void syncChips();
  void syncLineMenu();
  void buildRow(RowView& v, const HistoryRow& r);
  platform::Task<void> deleteEntry(HistoryRow row);

  HistoryFilter filter_;
  HistoryScreenState state_;
  std::size_t limit_ = kPage;
  bool refreshPending_ = false;
  bool syncing_ = false;

  Gtk::Label emptyAll_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::SearchEntry search_;
  // Wrapping, so that no chip is cut off on a narrow pane.
  VelkiraWrapBox chips_{6, 6, VelkiraWrapBox::LineAlign::start};
  Gtk::Button lineChip_;
  Gtk::Box lineChipBox_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Label lineChipLabel_;
  VelkiraIconView lineChipIcon_;
  Gtk::ToggleButton allChip_;
  std::vector<std::unique_ptr<Gtk::ToggleButton>> viewChips_;
  Gtk::Button details_, markAll_, clear_;
  VelkiraIconView detailsIcon_, markAllIcon_, clearIcon_, lineMenuIcon_;
  Gtk::MenuButton lineMenu_;
  std::unique_ptr<Gtk::Menu> lineMenuPopup_;
  std::vector<HistoryLineChoice> shownLineMenu_;
  std::unique_ptr<CollapsibleFilters> filters_;
  Gtk::Label noMatch_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  std::map<std::string, std::unique_ptr<RowView>> rows_;
  std::vector<std::string> order_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
