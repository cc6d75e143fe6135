/*
 * Shows the accounts in groups and keeps them in step with four providers: accounts, centrals, SIP
 * state and central filter. A change in one of them runs refresh(), which computes a new
 * AccountsListView and rebuilds the group widgets only when it differs from the one on show. Rows
 * carry just an account id, which open() resolves when clicked. Headings and status icons share
 * one CSS provider, built on first use.
 */
#include "src/features/account/widgets/accounts_settings_screen.h"

#include <gtkmm/cssprovider.h>

#include <cstdio>
#include <optional>
#include <string>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/widgets/account_screens.h"
#include "src/features/call/presentation/call_colors.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/centrals/widgets/central_list_row.h"
#include "src/features/centrals/widgets/central_screens.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin {

namespace {

constexpr VelkiraIcon kAddAccountIcon{0xE145};
constexpr VelkiraIcon kStatus{0xE061};  // a filled dot

// The status icon's class; an unregistered line's icon has none and keeps the
// text colour.
const char* statusClass(RegistrationStatus status) {
  switch (status) {
    case RegistrationStatus::registered:
      return "tavrin-reg-registered";
    case RegistrationStatus::registering:
      return "tavrin-reg-registering";
    case RegistrationStatus::failed:
      return "tavrin-reg-failed";
    case RegistrationStatus::unregistered:
      break;
  }
  // Null means no class, so callers test the result before handing it to add_class.
  return nullptr;
}

// The status colours come from the one table the line rows use too.
std::string statusRules() {
  std::string css;
  // Only the statuses that have a class: unregistered would put a null pointer into the string
  // concatenation below.
  for (RegistrationStatus status : {RegistrationStatus::registering, RegistrationStatus::registered,
                                    RegistrationStatus::failed}) {
    const std::optional<std::uint32_t> color = registrationColor(status);
    // Without a colour no rule is written, so the icon keeps its inherited colour even though
    // refresh() still adds the class.
    if (!color) continue;
    // Room for '#', six hex digits and the terminator. The mask drops the bits above the low 24,
    // so %06x cannot yield more than six digits: 0xFF2E7D32 becomes #2e7d32.
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%06x", static_cast<unsigned>(*color & 0xFFFFFFu));
    css += std::string("label.") + statusClass(status) + " { color: " + rgb + "; }";
  }
  return css;
}

// Built at the first call and kept for the life of the process, so the status colours are read
// once.
const Glib::RefPtr<Gtk::CssProvider>& statusCss() {
  static const Glib::RefPtr<Gtk::CssProvider> css = [] {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(statusRules() +
                             "label.tavrin-group-heading { font-weight: 600; letter-spacing: 1px; }");
    return provider;
  }();
  return css;
}

}  // namespace

// The chip's counting callback holds the container by reference, so the container has to outlive
// the screen.
AccountsSettingsScreen::AccountsSettingsScreen(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      chip_(container,
            [&container] { return container.notifier(accountsProvider).countByCentral(); }),
      scope_(container) {
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  body_.set_margin_start(24);
  body_.set_margin_end(24);
  body_.set_margin_top(16);
  body_.set_margin_bottom(24);

  auto* addBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  addBox->pack_start(*Gtk::make_managed<VelkiraIconView>(kAddAccountIcon, 18), false, false);
  addBox->pack_start(*Gtk::make_managed<Gtk::Label>("Agregar cuenta"), false, false);
  add_.add(*addBox);
  VelkiraAccessible::setName(add_, "Agregar cuenta");
  applyButtonStyle(add_, VelkiraButtonStyle::filled);
  applyButtonStyle(centrals_, VelkiraButtonStyle::text);
  actions_.pack_start(add_, false, false);
  actions_.pack_start(centrals_, false, false);
  actions_.pack_start(chip_, false, false);
  body_.pack_start(actions_, false, false);
  empty_.set_xalign(0);
  empty_.set_line_wrap(true);
  empty_.get_style_context()->add_class("dim-label");
  empty_.set_margin_top(16);
  // Keeps the show_all() below from revealing the label while it has no text; from then on
  // refresh() alone decides whether it is visible.
  empty_.set_no_show_all(true);
  body_.pack_start(empty_, false, false);
  body_.pack_start(groups_, false, false);
  width_.add(body_);
  scroller_.add(width_);
  pack_start(scroller_, true, true);
  show_all();
  chip_.refresh();

  // The filter is read at the click, so a new account starts on the central being filtered at that
  // moment.
  add_.signal_clicked().connect([this] {
    openSubscreen(*this, accountEditScreen(scope_.container(), std::nullopt,
                                           scope_.container().read(centralFilterProvider)));
  });
  centrals_.signal_clicked().connect(
      [this] { openSubscreen(*this, centralsScreen(scope_.container())); });

  // Connected after the widgets are packed, because refresh() fills them. The constructor does not
  // call refresh() itself: the list is first filled through one of these watches.
  scope_.watch(accountsProvider, [this](const auto&) { refresh(); });
  scope_.watch(centralsProvider, [this](const auto&) { refresh(); });
  scope_.watch(sipControllerProvider, [this](const auto&) { refresh(); });
  scope_.watch(centralFilterProvider, [this](const auto&) { refresh(); });
}

void AccountsSettingsScreen::refresh() {
  auto& container = scope_.container();
  const SipState& sip = container.read(sipControllerProvider);
  AccountsListView next =
      presentAccounts(container.read(accountsProvider), container.read(centralsProvider),
                      container.read(centralFilterProvider),
                      [&sip](const std::string& id) { return sip.registrationOf(id); });
  // The chip counts from the accounts notifier and not from the view, so it is refreshed before
  // the early return: a count can change while the rows on show stay the same.
  chip_.refresh();
  // An equal view keeps the present widgets. built_ lets the first pass through even when its view
  // equals the default-constructed view_.
  if (built_ && next == view_) return;
  built_ = true;
  view_ = std::move(next);
  empty_.set_text(view_.emptyText.value_or(""));
  empty_.set_visible(view_.emptyText.has_value());
  // Deleting a group box also takes it out of groups_, and its managed heading and rows go with
  // it.
  groupWidgets_.clear();
  for (const AccountGroupView& group : view_.groups) {
    // Owned by groupWidgets_ rather than managed, so that clear() really deletes the box at the
    // next rebuild.
    auto box = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_text(group.heading);
    heading->set_xalign(0);
    heading->set_margin_top(12);
    // A provider added to a style context styles that widget alone, not its children, so each
    // heading and icon gets it separately.
    heading->get_style_context()->add_provider(statusCss(),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    heading->get_style_context()->add_class("tavrin-group-heading");
    heading->get_style_context()->add_class("dim-label");
    box->pack_start(*heading, false, false);
    for (const AccountRowView& row : group.rows) {
      // The click handler copies the id, since row points into view_, which the next refresh()
      // replaces.
      auto* widget = Gtk::make_managed<CentralListRow>(
          row.title, row.subtitle, [this, id = row.id] { open(id); }, kStatus);
      auto style = widget->icon().get_style_context();
      style->add_provider(statusCss(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
      if (const char* status = statusClass(row.status)) style->add_class(status);
      widget->icon().set_tooltip_text(row.statusText);
      // The dot tells the status by colour alone, so the accessible name spells it out after the
      // title.
      VelkiraAccessible::setName(*widget, row.title + " · " + row.statusText);
      box->pack_start(*widget, false, false);
    }
    groups_.pack_start(*box, false, false);
    // The constructor's show_all() ran before these widgets existed, and GTK 3 creates widgets
    // hidden.
    box->show_all();
    groupWidgets_.push_back(std::move(box));
  }
}

// Looks the account up afresh, so the form opens with its current data; an id that no longer
// exists opens nothing.
void AccountsSettingsScreen::open(const std::string& id) {
  auto model = scope_.container().notifier(accountsProvider).byId(id);
  if (model) openSubscreen(*this, accountEditScreen(scope_.container(), model->account()));
}

}  // namespace tavrin
