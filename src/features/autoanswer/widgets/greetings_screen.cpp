#include "src/features/autoanswer/widgets/greetings_screen.h"

#include <utility>

#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/autoanswer/widgets/audio_play_button.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

namespace {

constexpr VelkiraIcon kGeneral{0xE86C};      // a check in a circle
constexpr VelkiraIcon kMakeGeneral{0xE83A};  // an empty star
constexpr VelkiraIcon kDelete{0xE872};

}  // namespace

struct GreetingsScreen::CardView {
  CardView(platform::state::Container& container, const GreetingCard& card)
      : play(container, card.path, false) {}
  Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 8};
  AudioPlayButton play;
  Gtk::Button open;
  Gtk::Box texts{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label name, details;
  VelkiraIconView generalIcon{kGeneral, 22};
  Gtk::Button makeGeneral, remove;
  VelkiraIconView makeGeneralIcon{kMakeGeneral, 22}, removeIcon{kDelete, 22};
  VelkiraCard card;
};

GreetingsScreen::GreetingsScreen(platform::state::Container& container, Links links)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), links_(std::move(links)), scope_(container) {
  set_margin_start(16);
  set_margin_end(16);
  set_margin_top(16);
  set_margin_bottom(16);
  intro_.set_text(GreetingsScreenModel::kIntro);
  intro_.set_xalign(0);
  intro_.set_line_wrap(true);
  intro_.set_max_width_chars(60);
  pack_start(intro_, false, false);
  add_.set_halign(Gtk::ALIGN_START);
  applyButtonStyle(add_, VelkiraButtonStyle::filled);  // the theme's, not GTK's stock grey
  add_.signal_clicked().connect([this] {
    if (links_.edit) links_.edit(std::nullopt);
  });
  pack_start(add_, false, false);
  empty_.set_text(GreetingsScreenModel::kEmpty);
  empty_.set_margin_top(24);
  empty_.set_no_show_all(true);
  pack_start(empty_, false, false);
  pack_start(list_, false, false);

  refresh();
  // Cards are rebuilt after the change's step: the change may come from a
  // card's own button, which must not be destroyed inside its handler.
  scope_.watch(greetingsProvider, [this](const auto&) { scheduleRefresh(); });
  scope_.watch(autoAnswerProvider, [this](const auto&) { scheduleRefresh(); });
}

void GreetingsScreen::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  scope_.defer([this] {
    refreshPending_ = false;
    refresh();
  });
}

GreetingsScreen::~GreetingsScreen() = default;

void GreetingsScreen::refresh() {
  platform::state::Container& container = scope_.container();
  const GreetingLibrary& library = container.read(greetingsProvider);
  cards_ = GreetingsScreenModel::cards(library, container.read(autoAnswerProvider));
  empty_.set_visible(cards_.empty());

  for (auto& view : views_) list_.remove(view->card);
  views_.clear();
  for (const GreetingCard& card : cards_) {
    auto view = std::make_unique<CardView>(container, card);
    CardView& v = *view;
    v.name.set_text(card.name);
    v.name.set_xalign(0);
    v.name.get_style_context()->add_class("heading");
    Pango::AttrList bold;
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    bold.insert(weight);
    v.name.set_attributes(bold);
    v.details.set_text(card.details);
    v.details.set_xalign(0);
    v.details.get_style_context()->add_class("dim-label");
    v.texts.pack_start(v.name, false, false);
    v.texts.pack_start(v.details, false, false);
    v.open.add(v.texts);
    v.open.set_relief(Gtk::RELIEF_NONE);
    VelkiraAccessible::setName(v.open, card.name);
    v.open.signal_clicked().connect([this, id = card.id] {
      if (!links_.edit) return;
      links_.edit(scope_.container().read(greetingsProvider).byId(id));
    });
    v.row.pack_start(v.play, false, false);
    v.row.pack_start(v.open, true, true);
    if (card.general) {
      VelkiraAccessible::setTooltipAndName(v.generalIcon, "Es la general");
      v.row.pack_start(v.generalIcon, false, false);
    } else {
      v.makeGeneral.add(v.makeGeneralIcon);
      v.makeGeneral.set_relief(Gtk::RELIEF_NONE);
      VelkiraAccessible::setTooltipAndName(v.makeGeneral, "Usar como general");
      v.makeGeneral.signal_clicked().connect([this, id = card.id] {
        platform::detach(scope_.container().notifier(greetingsProvider).setGeneral(id));
      });
      v.row.pack_start(v.makeGeneral, false, false);
    }
    v.remove.add(v.removeIcon);
    v.remove.set_relief(Gtk::RELIEF_NONE);
    VelkiraAccessible::setTooltipAndName(v.remove, "Borrar");
    v.remove.signal_clicked().connect([this, card] { platform::detach(deleteGreeting(card)); });
    v.row.pack_start(v.remove, false, false);
    v.row.set_margin_start(8);
    v.row.set_margin_end(8);
    v.row.set_margin_top(6);
    v.row.set_margin_bottom(6);
    v.card.setChild(&v.row);
    list_.pack_start(v.card, false, false);
    v.card.show_all();
    views_.push_back(std::move(view));
  }
}

platform::Task<void> GreetingsScreen::deleteGreeting(GreetingCard card) {
  const VelkiraAliveToken alive = scope_.token();
  if (links_.confirmDelete) {
    const bool yes = co_await links_.confirmDelete(GreetingsScreenModel::deleteQuestion(card));
    if (!yes || alive.expired()) co_return;
  }
  // Confirmed: the deletion goes through even if the screen closes meanwhile.
  platform::state::Container& container = scope_.container();
  co_await container.notifier(autoAnswerProvider).forgetGreeting(card.id);
  if (container.disposed()) co_return;
  co_await container.notifier(greetingsProvider).remove(card.id);
}

}  // namespace tavrin
