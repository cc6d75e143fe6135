#pragma once
// ContactsScreen: the contacts section's root screen. The search block with
// "Agregar", then the contacts that match, each row opening its edit screen
// and offering "Llevar al teclado".
//
// A directory may hold tens of thousands of contacts, so the list is a tree
// view over a model of row numbers that stores nothing per row: the toolkit
// draws and measures only the rows on screen (every row has the same
// height), and a change of the contacts or of the search swaps in a model
// made anew. No widget is made per contact. A long directory's rows are made
// a part per step of the main loop, so that no step holds up the window (nor
// the lines on the same loop); the list shows the rows it had until every
// new one is made, then takes them in one step.
//
// Accessible: each row's name cell is named after the contact, its line
// below it, and the cell at its end "Llevar al teclado"; activating a cell
// (a click, Enter, or assistive technology's default action, which is the
// cell's "activate") does what a click there does.
// The Right and Left keys move between a row's contact and its
// "Llevar al teclado".
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treeview.h>

#include <memory>
#include <optional>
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

  // Every contact as a row, and what the search shows of them.
  const ContactsDirectory& directory() const { return *directory_; }
  const ContactsSearch& shown() const { return shown_; }
  // The rows of the list as it stands (the search applied), in order.
  std::size_t shownRows() const;
  // The directory row shown at position i of the list.
  // (Both the rows the list holds: while a new directory's rows are being
  // made, those of the one before.)
  const ContactRow& shownRow(std::size_t i) const;
  Gtk::TreeView& list() { return view_; }

 private:
  struct Renderers;
  void retake();
  bool buildStep();
  void take();
  void refilter();
  void activated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
  std::optional<std::size_t> rowAt(const Gtk::TreeModel::iterator& it) const;
  std::optional<Contact> contactOf(const std::string& id) const;
  void openEditor(const std::optional<std::string>& id);
  bool onKey(GdkEventKey* event);
  bool onTooltip(int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip);

  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(index); }
    Gtk::TreeModelColumn<int> index;  // the row of directory_
  } columns_;

  std::shared_ptr<const ContactsDirectory> directory_;
  // The next directory while its rows are being made, and how many are.
  std::shared_ptr<ContactsDirectory> building_;
  std::size_t built_ = 0;
  sigc::connection buildStep_;
  ContactsSearch shown_;
  // The directory's rows the list shows, in order; none while it shows all.
  std::shared_ptr<const std::vector<int>> shownRows_;
  std::string query_;
  Gtk::SearchEntry search_;
  Gtk::Button add_;
  Gtk::Box addBox_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VelkiraIconView addIcon_;
  Gtk::Label addLabel_;
  std::unique_ptr<CollapsibleFilters> filters_;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::TreeView view_;
  std::unique_ptr<Renderers> renderers_;
  Gtk::TreeViewColumn* contactColumn_ = nullptr;
  Gtk::TreeViewColumn* toDialerColumn_ = nullptr;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
