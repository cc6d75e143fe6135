#pragma once
// CentralFilterChip: "Central: todas" or the chosen central's title, with a
// menu of every central and its number of accounts, and a clear control while
// a central is chosen. Hidden below two centrals. It sets centralFilterProvider.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "src/features/centrals/presentation/central_edit_model.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class CentralFilterChip : public Gtk::Box {
 public:
  using Counts = std::function<std::map<std::string, int>()>;
  // counts: accounts per central id, read whenever the chip refreshes.
  CentralFilterChip(platform::state::Container& container, Counts counts);

  const CentralFilterView& view() const { return view_; }
  void refresh();

 private:
  void choose(const std::optional<std::string>& id);

  Counts counts_;
  CentralFilterView view_;
  Gtk::MenuButton chip_;
  Gtk::Box chipBox_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label chipLabel_;
  Gtk::Popover menu_;
  Gtk::Box entries_{Gtk::ORIENTATION_VERTICAL, 0};
  std::vector<std::unique_ptr<Gtk::Button>> entryButtons_;
  Gtk::Button clear_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
