#pragma once
// ContactsScreen: the contacts section's root screen. The search block with
// "Agregar", then the contacts that match, one row each (kept by id), each
// opening its edit screen and offering "Llevar al teclado".
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>

#include <map>
#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/contacts/presentation/contacts_screen_model.h"
#include "velkira/src/ui/navigation/collapsible_filters.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class ContactsScreen : public Gtk::Box, public VelkiraStackable {
 public:
  explicit ContactsScreen(platform::state::Container& container);
  ~ContactsScreen() override;

  std::string stackTitle() const override { return ContactsScreenModel::kTitle; }
  Gtk::Widget* stackContent() override { return this; }

  const ContactsScreenState& state() const { return state_; }

 private:
  struct RowView;
  void refresh();
  void openEditor(const std::optional<std::string>& id);

  ContactsScreenState state_;
  Gtk::SearchEntry search_;
  Gtk::Button add_;
  Gtk::Box addBox_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VelkiraIconView addIcon_;
  Gtk::Label addLabel_;
  std::unique_ptr<CollapsibleFilters> filters_;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  std::map<std::string, std::unique_ptr<RowView>> rows_;
  std::vector<std::string> order_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
