#include "src/features/centrals/widgets/central_filter_chip.h"

#include <utility>

#include "src/features/centrals/data/centrals_notifier.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin {

CentralFilterChip::CentralFilterChip(platform::state::Container& container, Counts counts)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2), counts_(std::move(counts)), scope_(container) {
  chip_.get_style_context()->add_class("velkira-chip");
  chip_.set_tooltip_text("Filtrar por central");
  chip_.set_popover(menu_);
  // A small server icon, then the text and the drop-down mark.
  chipBox_.pack_start(*Gtk::make_managed<VelkiraIconView>(VelkiraIcon{0xE875}, 16), false, false);
  chipBox_.pack_start(chipLabel_, false, false);
  chipBox_.show_all();
  chip_.add(chipBox_);
  entries_.set_margin_top(6);
  entries_.set_margin_bottom(6);
  menu_.add(entries_);
  // A popover is outside its button's show_all: its list is shown here, or
  // the menu would open empty.
  entries_.show();
  pack_start(chip_, false, false);
  auto* clearIcon = Gtk::make_managed<VelkiraIconView>(VelkiraIcons::close, 16);
  clear_.add(*clearIcon);
  clear_.set_relief(Gtk::RELIEF_NONE);
  VelkiraAccessible::setTooltipAndName(clear_, "Quitar filtro de central");
  clear_.set_no_show_all(true);
  clearIcon->show();
  pack_start(clear_, false, false);
  clear_.signal_clicked().connect([this] { choose(std::nullopt); });
  scope_.watch(centralsProvider, [this](const auto&) { refresh(); });
  scope_.watch(centralFilterProvider, [this](const auto&) { refresh(); });
}

void CentralFilterChip::refresh() {
  auto& container = scope_.container();
  view_ = centralFilterView(container.read(centralsProvider), container.read(centralFilterProvider),
                            counts_ ? counts_() : std::map<std::string, int>{});
  set_visible(view_.visible);
  set_no_show_all(!view_.visible);
  if (!view_.visible) return;
  chipLabel_.set_text(view_.label + " ▾");
  VelkiraAccessible::setName(chip_, view_.label);
  clear_.set_visible(view_.clearable);
  entryButtons_.clear();
  for (const CentralFilterEntry& entry : view_.entries) {
    auto button = std::make_unique<Gtk::Button>((entry.current ? "✓ " : "   ") + entry.text);
    button->set_relief(Gtk::RELIEF_NONE);
    if (auto* label = dynamic_cast<Gtk::Label*>(button->get_child())) label->set_xalign(0);
    VelkiraAccessible::setName(*button, entry.text);
    button->signal_clicked().connect([this, id = entry.id] {
      menu_.popdown();
      choose(id);
    });
    entries_.pack_start(*button, false, false);
    button->show();
    entryButtons_.push_back(std::move(button));
  }
  show();
  chip_.show();
}

void CentralFilterChip::choose(const std::optional<std::string>& id) {
  // Changing the filter re-runs this chip's listener: not from inside a click
  // on one of the buttons it rebuilds.
  scope_.defer([this, id] { scope_.container().notifier(centralFilterProvider).set(id); });
}

}  // namespace tavrin
