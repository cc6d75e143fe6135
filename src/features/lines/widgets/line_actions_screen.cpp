#include "src/features/lines/widgets/line_actions_screen.h"

#include <gtkmm/separator.h>

#include "src/features/lines/widgets/line_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

LineActionsScreen::LineActionsScreen(platform::state::Container& container) : scope_(container) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(16);
  column_.set_margin_bottom(16);
  intro_.set_text(LineActionsScreenModel::kIntro);
  intro_.set_line_wrap(true);
  intro_.set_xalign(0);
  intro_.set_margin_bottom(16);
  intro_.get_style_context()->add_class("velkira-text-body-medium");
  intro_.get_style_context()->add_class("dim-label");
  column_.pack_start(intro_, false, false);

  auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  bool first = true;
  for (const LineActionSwitch& s :
       LineActionsScreenModel::switches(container.read(visibleLineActionsProvider))) {
    if (!first) rows->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    first = false;
    auto row = std::make_unique<Row>();
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<VelkiraIconView>(line_icons::of(s.action, false), 22);
    icon->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*icon, false, false);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(s.title);
    title->set_xalign(0);
    title->get_style_context()->add_class("velkira-text-title-small");
    row->subtitle.set_xalign(0);
    row->subtitle.get_style_context()->add_class("velkira-text-body-small");
    row->subtitle.get_style_context()->add_class("dim-label");
    texts->pack_start(*title, false, false);
    texts->pack_start(row->subtitle, false, false);
    line->pack_start(*texts, true, true);
    row->toggle.set_valign(Gtk::ALIGN_CENTER);
    VelkiraAccessible::setName(row->toggle, s.title);
    line->pack_end(row->toggle, false, false);
    rows->pack_start(*line, false, false);
    Row* raw = row.get();
    const LineAction action = s.action;
    row->toggle.property_active().signal_changed().connect([this, raw, action] {
      if (raw->updating) return;
      auto& notifier = scope_.container().notifier(visibleLineActionsProvider);
      platform::detach(notifier.setVisible(action, raw->toggle.get_active()));
    });
    rows_.emplace(s.action, std::move(row));
  }
  column_.pack_start(*Gtk::make_managed<VelkiraCard>(rows), false, false);
  add(column_);
  show_all();
  scope_.watch(visibleLineActionsProvider, [this](const LineActionSet& inRow) { present(inRow); });
}

LineActionsScreen::~LineActionsScreen() = default;

void LineActionsScreen::present(const LineActionSet& inRow) {
  for (const LineActionSwitch& s : LineActionsScreenModel::switches(inRow)) {
    Row& row = *rows_.at(s.action);
    row.subtitle.set_text(s.subtitle);
    row.updating = true;
    row.toggle.set_active(s.on);
    row.updating = false;
  }
}

}  // namespace tavrin
