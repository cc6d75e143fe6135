/*
 * Builds the widgets of the lines list once, then keeps them in step with a LinesScreenView.
 * Watched providers call queueRefresh(), which folds a burst of changes into one deferred
 * refresh(); that takes a whole view from model_->present() and apply() writes it to the widgets.
 * Input goes the other way, from widget signals into model_, and applying_ is up while apply()
 * writes so that the signals it sets off are not taken for the operator's. Row and bulk commands
 * are tasks: runRow() and runBulk() wait for them and check the scope's token before touching the
 * screen again.
 */
#include "src/features/lines/widgets/lines_screen.h"

#include <glibmm/main.h>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/cssprovider.h>

#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/presentation/keyring_state_notifier.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/widgets/line_audio_profile_picker.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/presentation/lines_controller.h"
#include "src/features/lines/presentation/show_details_notifier.h"
#include "src/features/lines/widgets/line_auto_answer_screen.h"
#include "src/features/lines/widgets/line_icons.h"
#include "src/features/lines/widgets/tag_lines_screen.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_search_escape.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {

namespace {

// The flag is static, so the sheet is added once per process however many screens are built. It is
// raised before the load, so a sheet that fails to parse is not tried again.
void installCss() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto provider = Gtk::CssProvider::create();
  try {
    provider->load_from_data(LinesScreen::stylesheet());
  } catch (const Glib::Error&) {
    // A rule GTK cannot parse leaves the default looks; nothing else depends on it.
  }
  // One above the application priority, so these rules win over rules given at that priority.
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

::ToastType toastType(ToastType type) {
  // Inside this namespace a bare ToastType is the feature's own enum, so the toolkit's needs the
  // leading colons. The info case leaves the switch for the return below, which also serves a
  // value outside the enum.
  switch (type) {
    case ToastType::success:
      return ::ToastType::success;
    case ToastType::warning:
      return ::ToastType::warning;
    case ToastType::error:
      return ::ToastType::error;
    case ToastType::info:
      break;
  }
  return ::ToastType::info;
}

// The button shows no text, so the name is given both as tooltip and as accessible name. The icon
// is managed: the button it is added to owns it.
void iconButton(Gtk::Button& button, char32_t glyph, const std::string& name) {
  auto* icon = Gtk::make_managed<VelkiraIconView>(VelkiraIcon{glyph}, 20);
  button.add(*icon);
  button.set_relief(Gtk::RELIEF_NONE);
  button.get_style_context()->add_class("velkira-icon-button");
  VelkiraAccessible::setTooltipAndName(button, name);
}

// Packs the icon first and the label second. apply() counts on exactly these two children when it
// rewrites the text of details_, so a change of this layout must be made there too.
void labelledButton(Gtk::Button& button, char32_t glyph, const std::string& text) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  box->pack_start(*Gtk::make_managed<VelkiraIconView>(VelkiraIcon{glyph}, 18), false, false);
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  box->pack_start(*label, false, false);
  button.add(*box);
  VelkiraAccessible::setName(button, text);
}

}  // namespace

// With empty Opens the centrals and new-line buttons are not placed, and openEditor() returns
// without opening anything.
LinesScreen::LinesScreen(platform::state::Container& container) : LinesScreen(container, Opens{}) {}

// The order matters: widgets are filled and packed, then the watches start, then the first
// refresh() fills in the data. The chip's callback holds the container by reference, so the
// container must outlive the screen.
LinesScreen::LinesScreen(platform::state::Container& container, Opens opens)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      model_(std::make_shared<LinesScreenModel>(container)),
      opens_(std::move(opens)),
      centralChip_(container,
                   [&container] { return container.notifier(accountsProvider).countByCentral(); }),
      scope_(container) {
  installCss();
  set_margin_start(16);
  set_margin_end(16);
  set_margin_top(12);
  set_margin_bottom(12);

  // The search.
  search_.set_placeholder_text(LinesScreenModel::kSearchHint);
  search_.set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  // Set before the changed signal is connected, so bringing back the stored query does not send it
  // to the model again.
  search_.set_text(container.read(lineQueryProvider));
  search_.set_hexpand(true);
  VelkiraSearchEscape::attach(search_);
  VelkiraAccessible::setName(search_, LinesScreenModel::kSearchHint);
  search_.signal_changed().connect([this] {
    if (!applying_) model_->setQuery(search_.get_text());
  });
  iconButton(clearSearch_, line_icons::kClear, "Borrar búsqueda");
  // Keeps the show_all() at the end of the constructor from revealing the button; apply() shows it
  // only while the query has text.
  clearSearch_.set_no_show_all(true);
  clearSearch_.get_child()->show();  // out of show_all with the button: its icon shown here
  // Emptying the entry fires its changed signal, so the query is cleared by the same path as
  // typing.
  clearSearch_.signal_clicked().connect([this] { search_.set_text(""); });
  searchBox_.pack_start(search_, true, true);
  searchBox_.pack_start(clearSearch_, false, false);

  // The chips: the central filter, the six filters, then the tags.
  chips_.set_selection_mode(Gtk::SELECTION_NONE);
  chips_.set_homogeneous(false);
  chips_.set_column_spacing(6);
  chips_.set_row_spacing(6);
  chips_.set_max_children_per_line(30);
  chips_.add(centralChip_);
  // Chips are made in the order of kLineFilters and applyChips() matches them to view.filters by
  // index, so the two orders must agree.
  for (LineFilter f : kLineFilters) {
    auto chip = std::make_unique<Gtk::ToggleButton>(labelOf(f));
    chip->get_style_context()->add_class("velkira-chip");
    chip->signal_toggled().connect([this, f] {
      if (applying_) return;
      model_->chooseFilter(f);
      refresh();  // a tap on the selected chip leaves it selected
    });
    chips_.add(*chip);
    filterChips_.push_back(std::move(chip));
  }

  // The trailing controls.
  labelledButton(details_, line_icons::kDetails, "Mostrar detalles");
  details_.set_relief(Gtk::RELIEF_NONE);
  details_.get_style_context()->add_class("tavrin-lines-details");
  details_.signal_toggled().connect([this] {
    if (!applying_) model_->toggleDetails();
  });
  auto* sortIcon = Gtk::make_managed<VelkiraIconView>(VelkiraIcon{line_icons::kSort}, 20);
  sort_.add(*sortIcon);
  sort_.set_relief(Gtk::RELIEF_NONE);
  VelkiraAccessible::setTooltipAndName(sort_, "Ordenar");
  // The items are only drawn as radios and form no group: apply() ticks the one whose index in
  // kLineSorts is the view's sort. Setting a tick also fires activate, hence the applying_ test in
  // the handler.
  for (LineSort s : kLineSorts) {
    auto* item = Gtk::make_managed<Gtk::CheckMenuItem>(labelOf(s));
    item->set_draw_as_radio(true);
    VelkiraAccessible::setName(*item, labelOf(s));
    item->signal_activate().connect([this, s] {
      if (!applying_) model_->chooseSort(s);
    });
    sortMenu_.append(*item);
  }
  sortMenu_.show_all();
  sort_.set_popup(sortMenu_);
  iconButton(centrals_, line_icons::kCentrals, "Centrales");
  centrals_.signal_clicked().connect([this] {
    if (opens_.centrals) openSubscreen(*this, opens_.centrals());
  });
  labelledButton(addLine_, line_icons::kAdd, "Línea");
  applyButtonStyle(addLine_, VelkiraButtonStyle::filled);
  addLine_.signal_clicked().connect([this] {
    // A new line starts on the central the list is filtered to, if any.
    if (opens_.newLine) {
      openSubscreen(*this, opens_.newLine(scope_.container().read(centralFilterProvider)));
    }
  });

  // A button without its opener is left out of this list, and so never gets a parent. The head
  // takes the list as it stands here, so the choice is made once, at construction.
  std::vector<Gtk::Widget*> trailing{&details_, &sort_};
  if (opens_.centrals) trailing.push_back(&centrals_);
  if (opens_.newLine) trailing.push_back(&addLine_);
  head_ = std::make_unique<CollapsibleFilters>(searchBox_, &chips_, trailing);
  pack_start(*head_, false, false);

  // The selection bar.
  selectionBar_.get_style_context()->add_class("tavrin-lines-selection");
  iconButton(cancelSelection_, line_icons::kClear, "Cancelar selección");
  // The handlers that change the selection refresh by themselves instead of counting on a watch.
  cancelSelection_.signal_clicked().connect([this] {
    model_->clearSelection();
    refresh();
  });
  selectionText_.set_xalign(0);
  selectAll_.set_label("Todas");
  applyButtonStyle(selectAll_, VelkiraButtonStyle::text);
  VelkiraAccessible::setName(selectAll_, "Todas");
  selectAll_.signal_clicked().connect([this] {
    model_->selectAllVisible();
    refresh();
  });
  iconButton(bulkRegister_, line_icons::kRegister, "Registrar");
  iconButton(bulkUnregister_, line_icons::kUnregister, "Desregistrar");
  iconButton(bulkTag_, line_icons::kTag, "Agregar etiqueta");
  bulkRegister_.signal_clicked().connect(
      [this] { runBulk(model_->bulk(LinesScreenModel::Bulk::registerLines)); });
  bulkUnregister_.signal_clicked().connect(
      [this] { runBulk(model_->bulk(LinesScreenModel::Bulk::unregisterLines)); });
  bulkTag_.signal_clicked().connect([this] { openTagLines(); });
  selectionBar_.pack_start(cancelSelection_, false, false);
  selectionBar_.pack_start(selectionText_, false, false);
  selectionBar_.pack_start(selectAll_, false, false);
  // pack_end fills from the far edge inwards, so on screen these read register, unregister, tag.
  selectionBar_.pack_end(bulkTag_, false, false);
  selectionBar_.pack_end(bulkUnregister_, false, false);
  selectionBar_.pack_end(bulkRegister_, false, false);
  // The bar is skipped by show_all(), and its children with it, so they are shown one by one here.
  // After that apply() only has to switch the bar itself.
  selectionBar_.set_no_show_all(true);
  for (Gtk::Widget* w : selectionBar_.get_children()) w->show_all();
  pack_start(selectionBar_, false, false);

  // The body.
  empty_.set_line_wrap(true);
  empty_.set_justify(Gtk::JUSTIFY_CENTER);
  empty_.set_valign(Gtk::ALIGN_CENTER);
  empty_.set_vexpand(true);
  empty_.set_no_show_all(true);
  empty_.get_style_context()->add_class("dim-label");
  body_.pack_start(list_, false, false);
  body_.pack_start(empty_, true, true);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(body_);
  pack_start(scroller_, true, true);
  show_all();

  // Opening a screen or the profile picker needs a widget to open from, so the model is given
  // these callbacks into the screen.
  model_->setLinks({
      .autoAnswer = [this](const std::string& id) { openAutoAnswer(id); },
      .edit = [this](const std::string& id) { openEditor(id); },
      .audioProfile = [this](const std::string& id) { openAudioProfile(id); },
  });

  // Many providers change together (a registration moves the statuses and
  // the visible list): one refresh after them all.
  const auto queue = [this](const auto&) { queueRefresh(); };
  // The value handed to the callback is ignored: refresh() has the model present the whole view
  // again, whichever provider changed.
  scope_.watch(lineStatusesProvider, queue);
  scope_.watch(visibleLinesProvider, queue);
  scope_.watch(lineFilterProvider, queue);
  scope_.watch(lineTagProvider, queue);
  scope_.watch(lineSortProvider, queue);
  scope_.watch(lineQueryProvider, queue);
  scope_.watch(showLineDetailsProvider, queue);
  scope_.watch(visibleLineActionsProvider, queue);
  scope_.watch(centralsProvider, queue);
  scope_.watch(centralFilterProvider, queue);
  // Which lines wait for the keyring, for as long as they wait.
  scope_.watch(keyringStateProvider, queue);
  // The chip's counts are the lines of each central.
  scope_.watch(accountsProvider, [this](const auto&) {
    centralChip_.refresh();
    // After the chip's own refresh, which may have changed whether it is visible.
    fitCentralChip();
  });
  scope_.watch(lineModesProvider, queue);
  scope_.watch(autoAnswerProvider, queue);
  scope_.watch(greetingsProvider, queue);
  // The audio-profile action's tooltip names the line's profile.
  scope_.watch(audioSettingsProvider, queue);
  // The chip is counted first because refresh() reads its visibility to fit the cell.
  centralChip_.refresh();
  // Drops a refresh queued while the watches were being set up; its deferred call finds the flag
  // down and does nothing, as the direct refresh() below does the work.
  refreshQueued_ = false;
  refresh();
}

// The idle step is connected to the main loop and not through scope_, so it must be cut by hand,
// or it would run applyRows() on a destroyed screen.
LinesScreen::~LinesScreen() {
  rowsStep_.disconnect();
  scope_.end();
}

// Narrowness is judged by the window's width, with the screen's own as fallback while it is in no
// window; get_toplevel() may return a topmost widget that is not a window, hence the second test.
// A width equal to kNarrowWidth counts as wide, and only crossing the limit queues a refresh.
void LinesScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const Gtk::Widget* top = get_toplevel();
  const int width =
      top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
  const bool narrow = width < LinesScreenModel::kNarrowWidth;
  if (narrow != model_->narrow()) {
    model_->setNarrow(narrow);
    // Not inside the allocation: the rows change their children.
    queueRefresh();
  }
}

// Draws at once. Lowering the flag first turns a deferred refresh still waiting into a no-op, and
// lets a change that arrives during the drawing queue a new one. The chip's cell is fitted here
// because apply() may return early.
void LinesScreen::refresh() {
  refreshQueued_ = false;
  fitCentralChip();
  apply(model_->present());
}

// If a registration changes both the statuses and the visible lines, the first call raises the
// flag and defers, the second returns, and one refresh() draws both.
void LinesScreen::queueRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  scope_.defer([this] {
    if (refreshQueued_) refresh();
  });
}

void LinesScreen::apply(const LinesScreenView& view) {
  // An equal view touches no widget. While view_ has no filters, as before the first apply(), the
  // view is written even if it equals the default one.
  if (view == view_ && !view_.filters.empty()) return;
  // Stays up until all the setters below are done, since set_text() and set_active() fire the same
  // signals as the operator's input.
  applying_ = true;
  if (search_.get_text() != view.query) search_.set_text(view.query);
  clearSearch_.set_visible(!view.query.empty());
  applyChips(view);
  details_.set_active(view.detailsShown);
  VelkiraAccessible::setName(details_, view.detailsShown ? "Ocultar detalles" : "Mostrar detalles");
  // Reaches into the box made by labelledButton(): child 0 is the icon, child 1 the label. The
  // label is changed in place, so the icon stays.
  if (auto* box = dynamic_cast<Gtk::Box*>(details_.get_child())) {
    auto children = box->get_children();
    if (children.size() == 2) {
      static_cast<Gtk::Label*>(children[1])
          ->set_text(view.detailsShown ? "Ocultar detalles" : "Mostrar detalles");
    }
  }
  {
    auto items = sortMenu_.get_children();
    for (std::size_t i = 0; i < items.size() && i < kLineSorts.size(); ++i) {
      static_cast<Gtk::CheckMenuItem*>(items[i])->set_active(kLineSorts[i] == view.sort);
    }
  }
  head_->setActiveCount(view.activeFilters);
  selectionBar_.set_visible(view.selectedCount > 0);
  selectionText_.set_text(view.selectionText);
  empty_.set_visible(view.emptyText.has_value());
  if (view.emptyText) empty_.set_text(*view.emptyText);
  applyRows(view);
  // Stored after applyRows(), which may have left an idle step behind; that step runs later from
  // the main loop and reads the rows from view_.
  view_ = view;
  applying_ = false;
}

// The chip's parent is the cell the FlowBox wrapped around it, and is null until the chip is
// added. The cell's no_show_all follows its visibility, so a later show_all() does not bring a
// hidden cell back.
void LinesScreen::fitCentralChip() {
  Gtk::Widget* cell = centralChip_.get_parent();
  if (!cell) return;
  const bool shown = centralChip_.view().visible;
  cell->set_no_show_all(!shown);
  cell->set_visible(shown);
}

void LinesScreen::applyChips(const LinesScreenView& view) {
  for (std::size_t i = 0; i < filterChips_.size() && i < view.filters.size(); ++i) {
    Gtk::ToggleButton& chip = *filterChips_[i];
    chip.set_label(view.filters[i].label);
    VelkiraAccessible::setName(chip, view.filters[i].label);
    chip.set_active(view.filters[i].selected);
  }
  bool sameTags = view.tags.size() == tagChips_.size();
  // With different counts sameTags is already false and the loop does not run, so tagChips_[i]
  // stays in range. Order counts too: chips a, b against tags b, a differ at index 0 and are
  // rebuilt.
  for (std::size_t i = 0; sameTags && i < view.tags.size(); ++i) {
    sameTags = tagChips_[i]->get_label() == view.tags[i].tag;
  }
  if (!sameTags) {
    for (auto& chip : tagChips_) {
      // The cell is taken out, not just the chip, or an empty cell would stay in the row. This
      // comes before clear(), which destroys the chips themselves.
      if (Gtk::Widget* parent = chip->get_parent()) chips_.remove(*parent);
    }
    tagChips_.clear();
    for (const LineTagChip& t : view.tags) {
      auto chip = std::make_unique<Gtk::ToggleButton>(t.tag);
      chip->get_style_context()->add_class("velkira-chip");
      chip->set_image(*Gtk::make_managed<VelkiraIconView>(VelkiraIcon{line_icons::kTag}, 16));
      chip->set_always_show_image(true);
      VelkiraAccessible::setName(*chip, "Etiqueta " + t.tag);
      // The handler keeps its own copy, because t belongs to a view that may be gone when the chip
      // is tapped.
      const std::string tag = t.tag;
      chip->signal_toggled().connect([this, tag] {
        if (!applying_) model_->toggleTag(tag);
      });
      chips_.add(*chip);
      // The constructor's show_all() does not reach chips made later, so the chip and its cell are
      // shown here.
      chip->show_all();
      if (Gtk::Widget* parent = chip->get_parent()) parent->show();
      tagChips_.push_back(std::move(chip));
    }
  }
  // By now there is one chip per tag in the same order, kept or rebuilt, so one index serves both.
  for (std::size_t i = 0; i < tagChips_.size(); ++i)
    tagChips_[i]->set_active(view.tags[i].selected);
}

// Rows are kept by line id; a line without one gets it made here, at most
// kRowsPerStep per step of the main loop: a board of hundreds of lines comes
// in a part per idle step (a frame drawn in between), not in one long pause.
// Until then the rows made stand in the view's order without the others.
void LinesScreen::applyRows(const LinesScreenView& view) {
  // A pending step is dropped because this pass starts again from the newest view and connects
  // another if rows are still missing.
  rowsStep_.disconnect();
  std::vector<std::string> order;
  order.reserve(view.rows.size());
  std::map<std::string, bool> keep;
  std::size_t made = 0;
  bool missing = false;
  for (const LineRowView& r : view.rows) {
    // Marked before the limit is tested, so keep holds every id of the view and the removal below
    // drops only rows of lines that left it.
    keep[r.id] = true;
    auto it = rows_.find(r.id);
    // Only rows made in this pass count. With a limit of 20 and 45 new lines, three passes make
    // 20, 20 and 5. The loop goes on instead of stopping, so existing rows further down are still
    // updated and placed.
    if (it == rows_.end() && made >= kRowsPerStep) {
      missing = true;
      continue;
    }
    order.push_back(r.id);
    if (it == rows_.end()) {
      ++made;
      LineRow::Handlers handlers;
      handlers.action = [this](const std::string& id, LineAction a) {
        runRow(model_->perform(id, a));
        // Refreshes soon after the tap as well as on the answer; the answer and activity handlers
        // leave it to runRow().
        queueRefresh();
      };
      handlers.answer = [this](const std::string& id, const std::string& callId) {
        runRow(model_->answer(id, callId));
      };
      handlers.activity = [this](const std::string& id, bool on) {
        // Passing the id makes runRow() tell that row how its switch was answered.
        runRow(model_->setActive(id, on), id);
      };
      handlers.tap = [this](const std::string& id) {
        model_->tap(id);
        queueRefresh();
      };
      handlers.toggleSelected = [this](const std::string& id) {
        model_->toggleSelected(id);
        queueRefresh();
      };
      auto row = std::make_unique<LineRow>(r, std::move(handlers));
      ++rowsMade_;
      list_.pack_start(*row, false, false);
      row->show();
      rows_.emplace(r.id, std::move(row));
    } else if (!(it->second->view() == r)) {
      it->second->update(r);
      ++rowsUpdated_;
    }
  }
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (keep.count(it->first)) {
      ++it;
    } else {
      // Out of the list first, as erasing the map entry destroys the widget.
      list_.remove(*it->second);
      it = rows_.erase(it);
    }
  }
  // Runs after the removal, so the positions count only rows still in the list. Each id in order
  // was found or made above, so at() does not throw. Going from a, b to b, a puts b at 0 and then
  // a at 1.
  if (order != order_) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      list_.reorder_child(*rows_.at(order[i]), static_cast<int>(i));
    }
    order_ = std::move(order);
  }
  // Goes by the view and not by the rows made so far, so the list is visible while its rows are
  // still coming.
  list_.set_visible(!view.rows.empty());
  // The rest on the next idle step, from the view shown by then.
  if (missing) {
    // This step does not pass through apply(), so it raises applying_ itself. Returning false
    // makes it run once; applyRows() connects the next one if needed.
    rowsStep_ = Glib::signal_idle().connect([this] {
      applying_ = true;
      applyRows(view_);
      applying_ = false;
      return false;
    });
  }
}

void LinesScreen::showToast(const LineToast& toast) {
  VelkiraToast::show(*this, toast.text, toastType(toast.type));
}

void LinesScreen::runRow(platform::Task<std::optional<LineToast>> task,
                         std::optional<std::string> switchedLine) {
  // The lambda captures nothing and gets all it needs as parameters, which are kept in the
  // coroutine's frame. Captures would live in the lambda object, a temporary that is gone by the
  // time the task resumes.
  platform::detach([](platform::Task<std::optional<LineToast>> t, VelkiraAliveToken alive,
                      LinesScreen* self, std::optional<std::string> line) -> platform::Task<void> {
    const std::optional<LineToast> toast = co_await t;
    // The screen may have been destroyed during the wait, so self is not touched before this test.
    if (alive.expired()) co_return;
    // Answered before the refresh, so that a refused switch shows the line
    // as it is. A refusal comes with its toast; a taken change leaves the
    // switch where the operator put it until the line's registration, which
    // may come after this answer, moves it.
    if (line) {
      // Looked up by id only now, since the row may have been removed during the wait; then there
      // is no switch left to answer.
      if (auto row = self->rows_.find(*line); row != self->rows_.end()) {
        row->second->switchAnswered(!toast.has_value());
      }
    }
    self->refresh();
    if (toast) self->showToast(*toast);
  }(std::move(task), scope_.token(), this, std::move(switchedLine)));
}

// Called with the task already obtained from the model, so the refresh takes the selection bar
// away before the answer comes. The answer itself brings only the toast.
void LinesScreen::runBulk(platform::Task<LineToast> task) {
  refresh();  // the selection is already empty
  platform::detach([](platform::Task<LineToast> t, VelkiraAliveToken alive,
                      LinesScreen* self) -> platform::Task<void> {
    const LineToast toast = co_await t;
    if (alive.expired()) co_return;
    self->showToast(toast);
  }(std::move(task), scope_.token(), this));
}

// The count and the known tags are those of the moment of opening. The callback passes on the tag
// alone, so the lines it goes to are the model's to decide on submit.
void LinesScreen::openTagLines() {
  // The selection stays until a tag is submitted there; the tag screen may
  // outlive this one on a pinned stack, hence the guard.
  const int count = static_cast<int>(model_->selection().size());
  const std::vector<std::string> tags = lineTags(scope_.container().read(lineStatusesProvider));
  openSubscreen(*this, std::make_shared<TagLinesScreen>(
                           count, tags, scope_.guard([this](const std::string& tag) {
                             runBulk(model_->tagSelected(tag));
                           })));
}

// Looks the account up by id when asked. A line no longer among the accounts opens nothing, and
// the same holds for the two methods below.
void LinesScreen::openEditor(const std::string& lineId) {
  if (!opens_.editLine) return;
  for (const SipAccountModel& m : scope_.container().read(accountsProvider)) {
    if (m.account().id == lineId) {
      openSubscreen(*this, opens_.editLine(m.account()));
      return;
    }
  }
}

void LinesScreen::openAudioProfile(const std::string& lineId) {
  for (const SipAccountModel& m : scope_.container().read(accountsProvider)) {
    if (m.account().id == lineId) {
      // The picker is a task of its own, detached so that this call returns without waiting for it
      // to close.
      platform::detach(showLineAudioProfilePicker(*this, scope_.container(), m.centralId(), lineId,
                                                  m.account().title()));
      return;
    }
  }
}

// Needs no opener, unlike openEditor(), because it builds the screen itself; opens_.autoAnswer is
// only handed on to it.
void LinesScreen::openAutoAnswer(const std::string& lineId) {
  for (const SipAccountModel& m : scope_.container().read(accountsProvider)) {
    if (m.account().id == lineId) {
      openSubscreen(*this, std::make_shared<LineAutoAnswerScreen>(scope_.container(), m.account(),
                                                                  opens_.autoAnswer));
      return;
    }
  }
}

}  // namespace tavrin
