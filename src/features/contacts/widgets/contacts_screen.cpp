#include "src/features/contacts/widgets/contacts_screen.h"

#include "velkira/src/ui/theme/velkira_stylesheet.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/contacts/data/contacts_notifier.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_search_escape.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kPersonAdd{0xE7FE};
constexpr VelkiraIcon kDialpad{0xE0BC};

// The round avatar with the name's initial.
void installStyle() {
  static bool installed = false;
  installStylesheetOnce(
      installed,
      "label.tavrin-avatar { border-radius: 20px; background-color: @velkira_primary_container;"
      " color: @velkira_on_primary_container; font-weight: 600; }");
}

}  // namespace

struct ContactsScreen::RowView {
  Gtk::ListBoxRow row;
  Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label avatar;
  Gtk::Box texts{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label name, subtitle;
  Gtk::Button toDialer;
  VelkiraIconView toDialerIcon{kDialpad, 22};
  ContactRow shown;

  void show(const ContactRow& r) {
    if (r == shown) return;
    shown = r;
    avatar.set_text(r.avatar);
    name.set_text(r.name);
    subtitle.set_text(r.subtitle);
    VelkiraAccessible::setName(row, r.name);
  }
};

ContactsScreen::ContactsScreen(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), addIcon_(kPersonAdd, 20), scope_(container) {
  installStyle();
  search_.set_placeholder_text(ContactsScreenModel::kSearchHint);
  VelkiraAccessible::setName(search_, ContactsScreenModel::kSearchHint);
  search_.set_hexpand(true);
  VelkiraSearchEscape::attach(search_);
  addLabel_.set_text(ContactsScreenModel::kAdd);
  addBox_.pack_start(addIcon_, false, false);
  addBox_.pack_start(addLabel_, false, false);
  add_.add(addBox_);
  VelkiraAccessible::setName(add_, ContactsScreenModel::kAdd);
  add_.signal_clicked().connect([this] { openEditor(std::nullopt); });
  filters_ =
      std::make_unique<CollapsibleFilters>(search_, nullptr, std::vector<Gtk::Widget*>{&add_}, 0);
  // The block brings its own inset (16 to the sides, 8 above).
  filters_->set_margin_bottom(8);
  pack_start(*filters_, false, false);

  empty_.set_margin_top(48);
  empty_.get_style_context()->add_class("dim-label");
  empty_.set_no_show_all(true);
  pack_start(empty_, false, false);

  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    if (before && !row->get_header()) {
      auto* divider = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL);
      row->set_header(*divider);
    } else if (!before && row->get_header()) {
      row->unset_header();
    }
  });
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    for (auto& [id, view] : rows_) {
      if (&view->row == row) {
        openEditor(id);
        return;
      }
    }
  });
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);
  scroller_.set_vexpand(true);
  pack_start(scroller_, true, true);

  show_all();
  search_.signal_changed().connect([this] { refresh(); });
  scope_.watch(contactsProvider, [this](const auto&) { refresh(); });
  scope_.watch(accountsProvider, [this](const auto&) { refresh(); });
}

ContactsScreen::~ContactsScreen() = default;

void ContactsScreen::refresh() {
  platform::state::Container& c = scope_.container();
  ContactsScreenState next = ContactsScreenModel::compute(
      c.read(contactsProvider), c.read(accountsProvider), search_.get_text());
  state_ = std::move(next);
  filters_->setActiveCount(state_.activeFilters);
  empty_.set_text(state_.emptyText);
  empty_.set_visible(state_.rows.empty());
  scroller_.set_visible(!state_.rows.empty());

  std::vector<std::string> order;
  std::map<std::string, std::unique_ptr<RowView>> kept;
  for (const ContactRow& r : state_.rows) {
    order.push_back(r.id);
    auto it = rows_.find(r.id);
    std::unique_ptr<RowView> view;
    if (it != rows_.end()) {
      view = std::move(it->second);
      rows_.erase(it);
    } else {
      view = std::make_unique<RowView>();
      RowView& v = *view;
      v.avatar.set_size_request(40, 40);
      v.avatar.set_valign(Gtk::ALIGN_CENTER);
      v.avatar.get_style_context()->add_class("tavrin-avatar");
      v.name.set_xalign(0);
      v.name.set_ellipsize(Pango::ELLIPSIZE_END);
      Pango::AttrList bold;
      auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
      bold.insert(weight);
      v.name.set_attributes(bold);
      v.subtitle.set_xalign(0);
      v.subtitle.set_ellipsize(Pango::ELLIPSIZE_END);
      v.subtitle.get_style_context()->add_class("dim-label");
      v.texts.pack_start(v.name, false, false);
      v.texts.pack_start(v.subtitle, false, false);
      v.texts.set_valign(Gtk::ALIGN_CENTER);
      v.toDialer.add(v.toDialerIcon);
      v.toDialer.set_relief(Gtk::RELIEF_NONE);
      v.toDialer.set_valign(Gtk::ALIGN_CENTER);
      VelkiraAccessible::setTooltipAndName(v.toDialer, ContactsScreenModel::kToDialer);
      v.toDialer.signal_clicked().connect([this, id = r.id] {
        platform::state::Container& container = scope_.container();
        for (const Contact& contact : container.read(contactsProvider)) {
          if (contact.id() == id) {
            ContactsScreenModel::toDialer(container, contact);
            return;
          }
        }
      });
      v.box.pack_start(v.avatar, false, false);
      v.box.pack_start(v.texts, true, true);
      v.box.pack_start(v.toDialer, false, false);
      v.box.set_margin_start(16);
      v.box.set_margin_end(16);
      v.box.set_margin_top(8);
      v.box.set_margin_bottom(8);
      v.row.add(v.box);
      v.row.show_all();
    }
    view->show(r);
    kept.emplace(r.id, std::move(view));
  }
  // What is left in rows_ is no longer shown.
  for (auto& [id, view] : rows_) list_.remove(view->row);
  rows_ = std::move(kept);
  if (order != order_) {
    for (auto& [id, view] : rows_) {
      if (view->row.get_parent()) list_.remove(view->row);
    }
    for (const std::string& id : order) list_.append(rows_.at(id)->row);
    order_ = std::move(order);
  }
}

void ContactsScreen::openEditor(const std::optional<std::string>& id) {
  platform::state::Container& c = scope_.container();
  std::optional<Contact> contact;
  if (id) {
    for (const Contact& each : c.read(contactsProvider)) {
      if (each.id() == *id) contact = each;
    }
    if (!contact) return;
  }
  openSubscreen(*this, std::make_shared<ContactEditScreen>(c, contact));
}

}  // namespace tavrin
