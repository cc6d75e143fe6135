/*
 * Turns a computed state into a selector, texts, buttons and a grouped list. Changes in the two
 * watched providers are gathered into one deferred refresh(), while choosing a level refreshes at
 * once. refresh() recomputes state_ first, and the sync methods then compare it with what was last
 * shown, so unchanged parts keep their widgets. Rows go in over several idle steps that share a
 * cursor, nextGroup_ and nextRow_. Clicks open the edit form or start a detached task on the
 * model.
 */
#include "src/features/feature_codes/widgets/feature_codes_screen.h"

#include "velkira/src/ui/theme/velkira_stylesheet.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>

#include <utility>

#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "src/features/feature_codes/widgets/feature_code_edit_screen.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

namespace tavrin {
namespace {

constexpr VelkiraIcon kMore{0xE5D4};     // more vert
constexpr VelkiraIcon kRestore{0xE8BA};  // settings backup restore
constexpr VelkiraIcon kAdd{0xE145};      // add

void installStyle() {
  static bool installed = false;
  installStylesheetOnce(
      installed,
      "label.tavrin-codes-heading { font-weight: 600; font-size: 0.85em; letter-spacing: 1px; }"
      "button.tavrin-code-row { padding: 6px 8px; }"
      "label.tavrin-code-digits { font-family: \"DejaVu Sans Mono\", monospace; }"
      "label.tavrin-code-label { font-weight: 600; }");
}

}  // namespace

FeatureCodesScreen::FeatureCodesScreen(platform::state::Container& container,
                                       std::optional<std::string> centralId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), centralId_(std::move(centralId)), scope_(container) {
  installStyle();
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  body_.set_margin_start(24);
  body_.set_margin_end(24);
  body_.set_margin_top(16);
  body_.set_margin_bottom(24);

  levelCaption_.set_text(FeatureCodesScreenModel::kLevelCaption);
  levelRow_.pack_start(levelCaption_, false, false);
  VelkiraAccessible::setName(level_, FeatureCodesScreenModel::kLevelCaption);
  levelRow_.pack_start(level_, false, false);
  VelkiraFormWheel::passToForm(level_);
  // GTK also emits this signal when syncLevels() changes the selector, hence the syncing_ test.
  // The active row is -1 when nothing is chosen; otherwise it indexes shownLevels_, which has the
  // order in which the entries were appended.
  level_.signal_changed().connect([this] {
    if (syncing_) return;
    const int row = level_.get_active_row_number();
    if (row < 0 || static_cast<std::size_t>(row) >= shownLevels_.size()) return;
    showLevel(shownLevels_[static_cast<std::size_t>(row)].centralId);
  });
  body_.pack_start(levelRow_, false, false);

  intro_.set_xalign(0);
  intro_.set_line_wrap(true);
  intro_.get_style_context()->add_class("dim-label");
  body_.pack_start(intro_, false, false);

  applyButtonStyle(add_, VelkiraButtonStyle::filled);
  applyButtonStyle(reset_, VelkiraButtonStyle::outlined);
  buttons_.pack_start(add_, false, false);
  buttons_.pack_start(reset_, false, false);
  body_.pack_start(buttons_, false, false);
  add_.signal_clicked().connect([this] { openNew(); });
  // The task outlives the click handler, so it carries a token that tells it whether the screen
  // still exists.
  reset_.signal_clicked().connect([this] { platform::detach(reset(scope_.token())); });

  body_.pack_start(groups_, false, false);
  width_.add(body_);
  scroller_.add(width_);
  pack_start(scroller_, true, true);
  show_all();

  scope_.watch(centralsProvider, [this](const auto&) { scheduleRefresh(); });
  scope_.watch(featureCodesProvider, [this](const auto&) { scheduleRefresh(); });
  // Run directly rather than deferred, so state_ and the first part of the rows are ready when the
  // constructor returns.
  refresh();
}

FeatureCodesScreen::~FeatureCodesScreen() {
  // The idle step captures this; left connected, it would run on a destroyed screen.
  groupsStep_.disconnect();
}

void FeatureCodesScreen::showLevel(std::optional<std::string> centralId) {
  // The id is held by value because the selector's handler takes it from shownLevels_, which the
  // refresh may replace.
  centralId_ = std::move(centralId);
  refresh();
}

void FeatureCodesScreen::scheduleRefresh() {
  // A change may come from a row's own menu, which must outlive its handler.
  if (refreshPending_) return;
  refreshPending_ = true;
  scope_.defer([this] {
    // Cleared before refreshing, so that a change arriving during the refresh can schedule another
    // one.
    refreshPending_ = false;
    refresh();
  });
}

void FeatureCodesScreen::refresh() {
  auto& c = scope_.container();
  state_ = FeatureCodesScreenModel::compute(c.read(featureCodesProvider), c.read(centralsProvider),
                                            centralId_);
  // A central deleted meanwhile: the screen stays on the general list.
  centralId_ = state_.centralId;
  syncLevels();
  intro_.set_text(state_.intro);
  add_.set_label(state_.addLabel);
  VelkiraAccessible::setName(add_, state_.addLabel);
  reset_.set_label(state_.resetLabel);
  VelkiraAccessible::setName(reset_, state_.resetLabel);
  syncGroups();
}

void FeatureCodesScreen::syncLevels() {
  // Emptying the selector and setting its active row can both emit the changed signal. Without
  // this flag its handler would call showLevel() and enter refresh() again from inside refresh().
  syncing_ = true;
  if (state_.levels != shownLevels_) {
    level_.remove_all();
    for (const FeatureCodeLevel& l : state_.levels) level_.append(l.title);
    shownLevels_ = state_.levels;
  }
  // Needed even when the levels are the same, since showLevel() may have picked another one
  // without the selector.
  level_.set_active(static_cast<int>(state_.shownLevel));
  syncing_ = false;
}

void FeatureCodesScreen::syncGroups() {
  // With equal groups a fill still in progress simply goes on, because its steps read shownGroups_
  // and not state_.
  if (state_.groups == shownGroups_) return;
  // An unfinished fill must end before the cursor is reset, or its idle source would keep adding
  // rows beside the new one.
  groupsStep_.disconnect();
  shownGroups_ = state_.groups;
  // Headings and rows are made with plain new, so removing them from the box does not free them.
  // Deleting one also frees the managed widgets inside it.
  for (Gtk::Widget* child : groups_.get_children()) {
    groups_.remove(*child);
    delete child;
  }
  // The menus go after the rows, so no menu button outlives the menu it opens.
  menus_.clear();
  nextGroup_ = 0;
  nextRow_ = 0;
  rowsShown_ = 0;
  // The first part is added at once and the idle source is connected only if rows remain; it ends
  // when addRows() returns false. With 100 rows, 40 appear now, then 40, then 20.
  if (addRows()) groupsStep_ = Glib::signal_idle().connect([this] { return addRows(); });
}

// The rows of the groups shown, from where the last step stopped, at most
// kRowsPerStep in one step of the main loop: hundreds of codes come in a part
// per idle step, not in one long pause. True while rows are left.
bool FeatureCodesScreen::addRows() {
  std::size_t made = 0;
  while (nextGroup_ < shownGroups_.size() && made < kRowsPerStep) {
    const FeatureCodeGroupView& group = shownGroups_[nextGroup_];
    // A group cut by the limit resumes without a second heading. With groups of 30 and 25 rows,
    // the first step makes 30 rows, the second heading and 10 more rows, leaving nextRow_ at 10;
    // the next step adds the other 15.
    if (nextRow_ == 0) {
      auto* heading = new Gtk::Label(group.heading);
      heading->set_xalign(0);
      heading->set_margin_top(12);
      heading->set_margin_start(8);
      heading->get_style_context()->add_class("dim-label");
      heading->get_style_context()->add_class("tavrin-codes-heading");
      groups_.pack_start(*heading, false, false);
    }
    for (; nextRow_ < group.rows.size() && made < kRowsPerStep; ++nextRow_, ++made) {
      groups_.pack_start(*rowFor(group.rows[nextRow_]), false, false);
    }
    // Also reached when the limit falls exactly on a group's end, so the next step starts with a
    // heading. An empty group gets its heading and is passed at once.
    if (nextRow_ == group.rows.size()) {
      ++nextGroup_;
      nextRow_ = 0;
    }
  }
  groups_.show_all();
  rowsShown_ += made;
  return nextGroup_ < shownGroups_.size();
}

Gtk::Widget* FeatureCodesScreen::rowFor(const FeatureCodeRow& row) {
  // The line itself is not managed: syncGroups() deletes it. Everything packed inside is managed
  // and goes with it.
  auto* line = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("tavrin-code-row");
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  auto* digits = Gtk::make_managed<Gtk::Label>(row.code);
  digits->get_style_context()->add_class("tavrin-code-digits");
  // A common minimum width lines up the texts of rows whose codes are shorter than eight
  // characters.
  digits->set_width_chars(8);
  digits->set_xalign(0);
  digits->set_valign(Gtk::ALIGN_CENTER);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* label = Gtk::make_managed<Gtk::Label>(row.label);
  label->set_xalign(0);
  // Horizontal scrolling is off, so a long label that could not shrink would widen the whole list.
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->get_style_context()->add_class("tavrin-code-label");
  auto* subtitle = Gtk::make_managed<Gtk::Label>(row.subtitle);
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  subtitle->get_style_context()->add_class("dim-label");
  texts->pack_start(*label, false, false);
  texts->pack_start(*subtitle, false, false);
  box->pack_start(*digits, false, false);
  box->pack_start(*texts, true, true);
  button->add(*box);
  VelkiraAccessible::setName(*button, row.label);
  button->set_sensitive(row.enabled);
  // The handler keeps its own copy of the row, as the argument refers into shownGroups_, which a
  // later sync replaces.
  button->signal_clicked().connect([this, row] { openForm(row); });
  line->pack_start(*button, true, true);
  if (!row.menu.empty()) {
    auto* more = Gtk::make_managed<Gtk::MenuButton>();
    more->set_relief(Gtk::RELIEF_NONE);
    more->set_valign(Gtk::ALIGN_CENTER);
    more->add(*Gtk::make_managed<VelkiraIconView>(kMore, 22));
    VelkiraAccessible::setTooltipAndName(*more, FeatureCodesScreenModel::kOptions);
    auto menu = std::make_unique<Gtk::Menu>();
    for (FeatureCodeRowAction action : row.menu) {
      auto* item = Gtk::make_managed<Gtk::MenuItem>(FeatureCodesScreenModel::actionLabel(action));
      item->signal_activate().connect([this, action, row] { act(action, row); });
      menu->append(*item);
    }
    menu->show_all();
    more->set_popup(*menu);
    // menus_ owns the menu until the next rebuild. Moving the pointer leaves the menu at the same
    // address, so the button's popup stays valid.
    menus_.push_back(std::move(menu));
    line->pack_start(*more, false, false);
  }
  return line;
}

void FeatureCodesScreen::openForm(const FeatureCodeRow& row) {
  // The row's menu sits beside the disabled button, not inside it, so its actions can still arrive
  // here for a disabled row.
  if (!row.enabled) return;
  const bool overrides = row.resolved.origin == FeatureCodeOrigin::overridden;
  openSubscreen(*this,
                std::make_shared<FeatureCodeEditScreen>(
                    scope_.container(), FeatureCodeEditModel(row.resolved.code, state_.centralId,
                                                             state_.centralTitle, overrides)));
}

void FeatureCodesScreen::openNew() {
  openSubscreen(*this, std::make_shared<FeatureCodeEditScreen>(
                           scope_.container(), FeatureCodeEditModel(std::nullopt, state_.centralId,
                                                                    state_.centralTitle)));
}

void FeatureCodesScreen::act(FeatureCodeRowAction action, const FeatureCodeRow& row) {
  // The menu actions concern a central, so on the general list nothing happens; this also makes
  // the dereference below valid.
  if (!state_.centralId) return;
  if (action == FeatureCodeRowAction::personalize || action == FeatureCodeRowAction::edit) {
    openForm(row);
    return;
  }
  platform::detach(
      FeatureCodesScreenModel::apply(scope_.container(), action, row.resolved, *state_.centralId));
}

platform::Task<void> FeatureCodesScreen::reset(VelkiraAliveToken alive) {
  // Copied before the dialog opens, so the question and the reset concern the same level even if
  // another is shown meanwhile.
  const std::optional<std::string> central = state_.centralId;
  const FeatureCodeQuestion q =
      FeatureCodesScreenModel::resetQuestion(central, state_.centralTitle);
  auto asking = VelkiraModal::showDialog<bool>(
      *this, q.title, kRestore, VelkiraModal::text<bool>(q.text),
      {{"No", false}, {q.confirm, true, VelkiraButtonStyle::filled}});
  const std::optional<bool> yes = co_await asking;
  // No answer and a "No" both stop here. The token is tested before scope_ is used, because the
  // screen may have been destroyed while the dialog was open.
  if (yes != true || alive.expired()) co_return;
  auto resetting = FeatureCodesScreenModel::reset(scope_.container(), central);
  co_await resetting;
}

}  // namespace tavrin
