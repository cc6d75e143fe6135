#include "src/features/history/widgets/history_screen.h"

#include "velkira/src/ui/theme/velkira_stylesheet.h"

#include <gtkmm/cssprovider.h>

#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stylecontext.h>
#include <algorithm>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/autoanswer/data/voice_messages_notifier.h"
#include "src/features/autoanswer/widgets/audio_play_button.h"
#include "src/features/contacts/widgets/contact_edit_screen.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/history/data/history_read_notifier.h"
#include "src/features/lines/presentation/show_details_notifier.h"
#include "src/features/outgoing/widgets/call_button.h"
#include "src/features/outgoing/widgets/desk_services.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_search_escape.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_icons.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kVoicemail{0xE0D9};
constexpr VelkiraIcon kDoNotDisturb{0xE644};
constexpr VelkiraIcon kPhoneDisabled{0xE9CC};
constexpr VelkiraIcon kMissed{0xE0B4};
constexpr VelkiraIcon kDeclined{0xE0B1};
constexpr VelkiraIcon kError{0xE000};
constexpr VelkiraIcon kReceived{0xE0B5};
constexpr VelkiraIcon kMade{0xE0B2};
constexpr VelkiraIcon kMarkRead{0xE877};
constexpr VelkiraIcon kPersonAdd{0xE7FE};
constexpr VelkiraIcon kDelete{0xE872};
constexpr VelkiraIcon kDeleteAll{0xE16C};
constexpr VelkiraIcon kDoneAll{0xE877};
constexpr VelkiraIcon kVisible{0xE8F4};
constexpr VelkiraIcon kHidden{0xE8F5};
constexpr VelkiraIcon kFilter{0xEF4F};
constexpr VelkiraIcon kFilterOn{0xE152};
constexpr VelkiraIcon kClose{0xE5CD};

VelkiraIcon glyphOf(HistoryIcon icon) {
  switch (icon) {
    case HistoryIcon::voicemail:
      return kVoicemail;
    case HistoryIcon::doNotDisturb:
      return kDoNotDisturb;
    case HistoryIcon::phoneDisabled:
      return kPhoneDisabled;
    case HistoryIcon::missed:
      return kMissed;
    case HistoryIcon::declined:
      return kDeclined;
    case HistoryIcon::error:
      return kError;
    case HistoryIcon::received:
      return kReceived;
    case HistoryIcon::made:
      return kMade;
  }
  return kMissed;
}

// The highlight of unseen rows and the round avatar, in the theme's colours.
void installStyle() {
  static bool installed = false;
  installStylesheetOnce(
      installed,
      ".tavrin-history-avatar { border-radius: 20px; background-color: "
      "@velkira_surface_container_high; min-width: 40px; min-height: 40px; }"
      ".tavrin-history-unseen { background-color: alpha(@velkira_error, 0.07); }"
      ".tavrin-history-unseen .tavrin-history-avatar { background-color: "
      "alpha(@velkira_error, 0.16); }"
      ".tavrin-history-unseen .tavrin-history-title,"
      ".tavrin-history-unseen .tavrin-history-avatar .velkira-icon { color: @velkira_error; }");
}

void iconButton(Gtk::Button& button, VelkiraIconView& icon, const std::string& name) {
  button.add(icon);
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_valign(Gtk::ALIGN_CENTER);
  VelkiraAccessible::setTooltipAndName(button, name);
}

}  // namespace

struct HistoryScreen::RowView {
  VelkiraCard card;
  Gtk::Box box{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Box avatar{Gtk::ORIENTATION_VERTICAL, 0};
  VelkiraIconView avatarIcon{kMissed, 22};
  Gtk::Box texts{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Box titleRow{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Label title, details;
  VelkiraIconView messageIcon{kVoicemail, 18};
  Gtk::Button markRead, addContact, remove;
  VelkiraIconView markReadIcon{kMarkRead, 22}, addContactIcon{kPersonAdd, 22},
      removeIcon{kDelete, 22};
  std::unique_ptr<CallButton> call;
  Gtk::Box actions{Gtk::ORIENTATION_HORIZONTAL, 2};
  std::unique_ptr<AudioPlayButton> play;
  std::optional<HistoryRow> shown;
};

HistoryScreen::HistoryScreen(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      lineChipIcon_(kClose, 16),
      detailsIcon_(kVisible, 22),
      markAllIcon_(kDoneAll, 22),
      clearIcon_(kDeleteAll, 22),
      lineMenuIcon_(kFilter, 22),
      scope_(container) {
  installStyle();
  // The call buttons' toasts and line picker, when no other call screen set
  // them up on this container.
  installDeskServices(container, *this, scope_.token());
  emptyAll_.set_text(HistoryScreenModel::kEmpty);
  emptyAll_.get_style_context()->add_class("dim-label");
  emptyAll_.set_vexpand(true);
  emptyAll_.set_valign(Gtk::ALIGN_CENTER);
  emptyAll_.set_no_show_all(true);
  pack_start(emptyAll_, true, true);

  search_.set_placeholder_text(HistoryScreenModel::kSearchHint);
  VelkiraSearchEscape::attach(search_);
  VelkiraAccessible::setName(search_, HistoryScreenModel::kSearchHint);
  search_.set_hexpand(true);
  search_.signal_changed().connect([this] {
    filter_.search = search_.get_text();
    limit_ = kPage;
    refresh();
  });

  // The chips under the field, in line with the field and the list.
  chips_.set_margin_start(16);
  chips_.set_margin_end(16);
  chips_.set_margin_top(8);
  lineChipBox_.pack_start(lineChipLabel_, false, false);
  lineChipBox_.pack_start(lineChipIcon_, false, false);
  lineChip_.add(lineChipBox_);
  lineChip_.get_style_context()->add_class("velkira-chip");
  lineChip_.set_no_show_all(true);
  lineChip_.signal_clicked().connect([this] {
    filter_.lineId.reset();
    refresh();
  });
  chips_.add(lineChip_);
  allChip_.set_label(HistoryScreenModel::kAllChip);
  allChip_.get_style_context()->add_class("velkira-chip");
  allChip_.signal_toggled().connect([this] {
    if (syncing_) return;
    filter_.views.clear();
    limit_ = kPage;
    refresh();
  });
  chips_.add(allChip_);
  for (HistoryView view : kHistoryViews) {
    auto chip = std::make_unique<Gtk::ToggleButton>(labelOf(view));
    chip->get_style_context()->add_class("velkira-chip");
    chip->signal_toggled().connect([this, view] {
      if (syncing_) return;
      if (!filter_.views.erase(view)) filter_.views.insert(view);
      limit_ = kPage;
      refresh();
    });
    chips_.add(*chip);
    viewChips_.push_back(std::move(chip));
  }

  // The controls beside the field.
  iconButton(details_, detailsIcon_, "Mostrar detalles");
  details_.signal_clicked().connect(
      [this] { scope_.container().notifier(showHistoryDetailsProvider).toggle(); });
  lineMenu_.add(lineMenuIcon_);
  lineMenu_.set_relief(Gtk::RELIEF_NONE);
  VelkiraAccessible::setTooltipAndName(lineMenu_, "Filtrar por línea");
  lineMenu_.set_no_show_all(true);
  iconButton(markAll_, markAllIcon_, "Marcar todas como leídas");
  markAll_.signal_clicked().connect(
      [this] { platform::detach(scope_.container().notifier(historyReadProvider).markAllRead()); });
  iconButton(clear_, clearIcon_, "Borrar todo el historial");
  clear_.signal_clicked().connect(
      [this] { platform::detach(confirmClearHistory(*this, scope_.container())); });
  filters_ = std::make_unique<CollapsibleFilters>(
      search_, &chips_, std::vector<Gtk::Widget*>{&details_, &lineMenu_, &markAll_, &clear_}, 0);
  // The block brings its own inset (16 to the sides, 8 above).
  filters_->set_margin_bottom(8);
  content_.pack_start(*filters_, false, false);

  noMatch_.get_style_context()->add_class("dim-label");
  noMatch_.set_margin_top(48);
  noMatch_.set_no_show_all(true);
  content_.pack_start(noMatch_, false, false);
  list_.set_margin_start(16);
  list_.set_margin_end(16);
  list_.set_margin_bottom(16);
  list_.set_valign(Gtk::ALIGN_START);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);
  scroller_.set_vexpand(true);
  scroller_.signal_edge_reached().connect([this](Gtk::PositionType edge) {
    if (edge == Gtk::POS_BOTTOM) showMore();
  });
  content_.pack_start(scroller_, true, true);
  lineChipBox_.show_all();
  lineMenuIcon_.show();
  content_.show_all();
  content_.set_no_show_all(true);
  pack_start(content_, true, true);

  show_all();
  refresh();
  // A change may come from a row's own button, which must not be destroyed
  // inside its handler: rows follow after the change's step.
  scope_.watch(callHistoryProvider, [this](const auto&) { scheduleRefresh(); });
  scope_.watch(historyReadProvider, [this](const auto&) { scheduleRefresh(); });
  scope_.watch(voiceMessagesProvider, [this](const auto&) { scheduleRefresh(); });
  scope_.watch(accountsProvider, [this](const auto&) { scheduleRefresh(); });
  scope_.watch(showHistoryDetailsProvider, [this](const auto&) { scheduleRefresh(); });
}

HistoryScreen::~HistoryScreen() = default;

void HistoryScreen::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  scope_.defer([this] {
    refreshPending_ = false;
    refresh();
  });
}

void HistoryScreen::showMore() {
  if (limit_ >= state_.rows.size()) return;
  limit_ += kPage;
  syncRows();
}

void HistoryScreen::refresh() {
  platform::state::Container& c = scope_.container();
  state_ =
      HistoryScreenModel::compute(c.read(callHistoryProvider), c.read(historyReadProvider),
                                  c.read(voiceMessagesProvider), c.read(accountsProvider), filter_,
                                  c.read(showHistoryDetailsProvider), VelkiraDateTime::now());
  emptyAll_.set_visible(state_.historyEmpty);
  content_.set_visible(!state_.historyEmpty);
  filters_->setActiveCount(state_.activeFilters);
  const char* detailsName = state_.showDetails ? "Ocultar detalles" : "Mostrar detalles";
  VelkiraAccessible::setTooltipAndName(details_, detailsName);
  detailsIcon_.setIcon(state_.showDetails ? kHidden : kVisible);
  markAll_.set_sensitive(state_.canMarkAllRead);
  syncChips();
  syncLineMenu();
  noMatch_.set_text(state_.noMatchText);
  noMatch_.set_visible(state_.rows.empty());
  scroller_.set_visible(!state_.rows.empty());
  syncRows();
}

void HistoryScreen::syncChips() {
  syncing_ = true;
  allChip_.set_active(filter_.views.empty());
  for (std::size_t i = 0; i < kHistoryViews.size(); ++i) {
    viewChips_[i]->set_active(filter_.views.count(kHistoryViews[i]) != 0);
  }
  syncing_ = false;
  if (state_.lineChip) {
    lineChipLabel_.set_text(*state_.lineChip);
    VelkiraAccessible::setName(lineChip_, *state_.lineChip);
    lineChip_.show();
  } else {
    lineChip_.hide();
  }
}

void HistoryScreen::syncLineMenu() {
  lineMenuIcon_.setIcon(filter_.lineId ? kFilterOn : kFilter);
  lineMenu_.set_visible(!state_.lineMenu.empty());
  if (state_.lineMenu == shownLineMenu_ && lineMenuPopup_) return;
  shownLineMenu_ = state_.lineMenu;
  auto menu = std::make_unique<Gtk::Menu>();
  auto addItem = [this, &menu](const std::string& label, std::optional<std::string> id) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
    item->signal_activate().connect([this, id] {
      filter_.lineId = id;
      limit_ = kPage;
      scheduleRefresh();
    });
    menu->append(*item);
  };
  addItem(HistoryScreenModel::kAllLines, std::nullopt);
  for (const HistoryLineChoice& line : state_.lineMenu) addItem(line.title, line.id);
  menu->show_all();
  lineMenu_.set_popup(*menu);
  lineMenuPopup_ = std::move(menu);
}

void HistoryScreen::buildRow(RowView& v, const HistoryRow& r) {
  v.avatar.get_style_context()->add_class("tavrin-history-avatar");
  v.avatar.set_size_request(40, 40);
  v.avatar.set_valign(Gtk::ALIGN_CENTER);
  v.avatarIcon.set_valign(Gtk::ALIGN_CENTER);
  v.avatarIcon.set_halign(Gtk::ALIGN_CENTER);
  v.avatarIcon.set_vexpand(true);
  v.avatar.pack_start(v.avatarIcon, true, true);
  v.title.set_xalign(0);
  v.title.set_ellipsize(Pango::ELLIPSIZE_END);
  v.title.get_style_context()->add_class("tavrin-history-title");
  Pango::AttrList bold;
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
  bold.insert(weight);
  v.title.set_attributes(bold);
  VelkiraAccessible::setTooltipAndName(v.messageIcon, HistoryScreenModel::kHasMessage);
  v.messageIcon.set_no_show_all(true);
  v.titleRow.pack_start(v.title, false, true);
  v.titleRow.pack_start(v.messageIcon, false, false);
  v.details.set_xalign(0);
  v.details.set_ellipsize(Pango::ELLIPSIZE_END);
  v.details.get_style_context()->add_class("dim-label");
  v.details.set_no_show_all(true);
  v.texts.pack_start(v.titleRow, false, false);
  v.texts.pack_start(v.details, false, false);
  v.texts.set_valign(Gtk::ALIGN_CENTER);

  const std::string id = r.id;
  iconButton(v.markRead, v.markReadIcon, "Marcar como leída");
  v.markRead.set_no_show_all(true);
  v.markRead.signal_clicked().connect([this, callId = r.callId] {
    platform::detach(scope_.container().notifier(historyReadProvider).markRead(callId));
  });
  iconButton(v.addContact, v.addContactIcon, "Agregar a la agenda");
  v.addContact.signal_clicked().connect([this, user = r.remoteUser] {
    openSubscreen(*this,
                  std::make_shared<ContactEditScreen>(scope_.container(), std::nullopt, user));
  });
  iconButton(v.remove, v.removeIcon, "Borrar del historial");
  v.remove.signal_clicked().connect([this, id] {
    auto it = rows_.find(id);
    if (it != rows_.end() && it->second->shown) platform::detach(deleteEntry(*it->second->shown));
  });
  // The entry's own line first, then the one the number was last called with.
  v.call = std::make_unique<CallButton>(scope_.container(), r.remoteUri, r.accountId);
  v.actions.pack_start(v.markRead, false, false);
  v.actions.pack_start(v.addContact, false, false);
  v.actions.pack_start(v.remove, false, false);
  v.actions.pack_start(*v.call, false, false);
  v.box.pack_start(v.avatar, false, false);
  v.box.pack_start(v.texts, true, true);
  v.box.pack_start(v.actions, false, false);
  v.card.setPadding(VelkiraEdgeInsets{12, 8, 12, 8});
  v.card.setChild(&v.box);
  v.card.show_all();
  v.markReadIcon.show();
}

void HistoryScreen::syncRows() {
  const std::size_t count = std::min(limit_, state_.rows.size());
  std::vector<std::string> order;
  std::map<std::string, std::unique_ptr<RowView>> kept;
  for (std::size_t i = 0; i < count; ++i) {
    const HistoryRow& r = state_.rows[i];
    order.push_back(r.id);
    std::unique_ptr<RowView> view;
    if (auto it = rows_.find(r.id); it != rows_.end()) {
      view = std::move(it->second);
      rows_.erase(it);
    } else {
      view = std::make_unique<RowView>();
      buildRow(*view, r);
    }
    RowView& v = *view;
    if (!v.shown || *v.shown != r) {
      v.title.set_text(r.title);
      VelkiraAccessible::setName(v.card, r.title);
      v.avatarIcon.setIcon(glyphOf(r.icon));
      v.details.set_text(r.details);
      v.details.set_visible(!r.details.empty());
      v.messageIcon.set_visible(r.messageId.has_value());
      v.markRead.set_visible(r.unseen);
      auto style = v.card.get_style_context();
      if (r.unseen)
        style->add_class("tavrin-history-unseen");
      else
        style->remove_class("tavrin-history-unseen");
      const bool samePlay = v.play && r.messageId && v.shown && v.shown->messageId == r.messageId &&
                            v.shown->messagePath == r.messagePath;
      if (!samePlay) {
        if (v.play) v.actions.remove(*v.play);
        v.play.reset();
        if (r.messageId) {
          v.play = std::make_unique<AudioPlayButton>(
              scope_.container(), r.messagePath, false, [this, callId = r.callId] {
                platform::detach(scope_.container().notifier(historyReadProvider).markRead(callId));
              });
          v.actions.pack_start(*v.play, false, false);
          v.actions.reorder_child(*v.play, 1);
          v.play->show_all();
        }
      }
      v.shown = r;
    }
    kept.emplace(r.id, std::move(view));
  }
  for (auto& [id, view] : rows_) list_.remove(view->card);
  rows_ = std::move(kept);
  if (order != order_) {
    // Cards already in place stay; only their positions change.
    for (std::size_t i = 0; i < order.size(); ++i) {
      RowView& v = *rows_.at(order[i]);
      if (!v.card.get_parent()) list_.pack_start(v.card, false, false);
      list_.reorder_child(v.card, static_cast<int>(i));
    }
    order_ = std::move(order);
  }
}

platform::Task<void> HistoryScreen::deleteEntry(HistoryRow row) {
  const VelkiraAliveToken alive = scope_.token();
  platform::state::Container& c = scope_.container();
  if (row.messageId) {
    auto asking = VelkiraModal::showDialog<bool>(
        *this, "Borrar la llamada", kDelete,
        VelkiraModal::text<bool>(
            HistoryScreenModel::deleteQuestion(row.remoteUser, row.messageDuration)),
        {{"No", false}, {"Sí, borrar", true, VelkiraButtonStyle::filled}});
    const std::optional<bool> yes = co_await asking;
    if (yes != true || alive.expired()) co_return;
    auto removingMessage = c.notifier(voiceMessagesProvider).remove(*row.messageId);
    co_await removingMessage;
    if (c.disposed()) co_return;
  }
  auto removing = c.notifier(callHistoryProvider).remove(row.id);
  co_await removing;
}

platform::Task<void> confirmClearHistory(Gtk::Widget& context, platform::state::Container& c) {
  const std::size_t entries = c.read(callHistoryProvider).size();
  const std::size_t messages = c.read(voiceMessagesProvider).size();
  if (entries == 0 && messages == 0) {
    VelkiraToast::show(context, HistoryScreenModel::kAlreadyEmpty, ToastType::info);
    co_return;
  }
  // The context may go while the dialog is open; its life is followed
  // through a weak reference to a guard that dies with it.
  static int asked = 0;
  const std::string key = "tavrin-clear-guard-" + std::to_string(++asked);
  auto guard = std::make_shared<int>(0);
  auto* holder = new std::shared_ptr<int>(guard);
  context.set_data(Glib::Quark(key), holder,
                   [](void* p) { delete static_cast<std::shared_ptr<int>*>(p); });
  std::weak_ptr<int> alive = guard;
  guard.reset();
  auto asking = VelkiraModal::showDialog<bool>(
      context, "Borrar todo el historial", kDeleteAll,
      VelkiraModal::text<bool>(HistoryScreenModel::clearQuestion(entries, messages)),
      {{"No", false}, {"Sí, borrar", true, VelkiraButtonStyle::filled}});
  const std::optional<bool> yes = co_await asking;
  if (yes != true || c.disposed()) co_return;
  auto clearingMessages = c.notifier(voiceMessagesProvider).clear();
  co_await clearingMessages;
  if (c.disposed()) co_return;
  auto clearing = c.notifier(callHistoryProvider).clear();
  co_await clearing;
  if (alive.expired()) co_return;
  VelkiraToast::show(context, HistoryScreenModel::kCleared, ToastType::info);
}

}  // namespace tavrin
