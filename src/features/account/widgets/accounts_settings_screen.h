#pragma once
// AccountsSettingsScreen ("Cuentas SIP"): every account grouped by central,
// with its registration state, the add and centrals actions and the central
// filter chip. A row opens the account's form.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <vector>

#include "platform/state/container.h"
#include "src/features/account/presentation/accounts_list_view.h"
#include "src/features/centrals/widgets/central_filter_chip.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_readable_width.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class AccountsSettingsScreen : public Gtk::Box, public VelkiraStackable {
 public:
  explicit AccountsSettingsScreen(platform::state::Container& container);

  std::string stackTitle() const override { return "Cuentas SIP"; }
  Gtk::Widget* stackContent() override { return this; }

  const AccountsListView& view() const { return view_; }

 private:
  void refresh();
  void open(const std::string& id);

  AccountsListView view_;
  bool built_ = false;
  Gtk::ScrolledWindow scroller_;
  VelkiraReadableWidth width_;  // forms do not stretch across a wide window
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Button add_, centrals_{"Centrales"};
  CentralFilterChip chip_;
  Gtk::Label empty_;
  Gtk::Box groups_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<Gtk::Widget>> groupWidgets_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
