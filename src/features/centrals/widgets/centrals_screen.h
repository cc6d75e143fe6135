#pragma once
// CentralsScreen ("Centrales"): every central with its address and number of
// accounts; a row opens its form, "Agregar central" a new one.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <vector>

#include "platform/state/container.h"
#include "src/features/centrals/presentation/central_edit_model.h"
#include "src/features/centrals/widgets/central_list_row.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_readable_width.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class CentralsScreen : public Gtk::Box, public VelkiraStackable {
 public:
  explicit CentralsScreen(platform::state::Container& container);

  std::string stackTitle() const override { return "Centrales"; }
  Gtk::Widget* stackContent() override { return this; }

  const std::vector<CentralRowView>& rows() const { return rows_; }

 private:
  void refresh();
  void open(std::optional<std::string> id);

  std::vector<CentralRowView> rows_;
  Gtk::ScrolledWindow scroller_;
  VelkiraReadableWidth width_;  // forms do not stretch across a wide window
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label intro_;
  Gtk::Label empty_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Button add_{"Agregar central"};
  std::vector<std::unique_ptr<Gtk::Widget>> rowWidgets_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
