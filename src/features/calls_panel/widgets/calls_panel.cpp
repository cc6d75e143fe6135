#include "src/features/calls_panel/widgets/calls_panel.h"

#include "src/features/dialer/widgets/desk_style.h"
#include "src/features/outgoing/widgets/desk_services.h"

namespace tavrin {

CallsPanel::CallsPanel(platform::state::Container& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scope_(container) {
  DeskStyle::ensure();
  installDeskServices(container, *this, scope_.token());
  get_style_context()->add_class("tavrin-calls-panel");
  set_size_request(360, -1);
  empty_.set_text("No hay llamadas");
  empty_.get_style_context()->add_class("dim-label");
  empty_.set_vexpand(true);
  // Which of the two shows is decided by the calls alone: a show_all over the
  // panel (the overlay's, the window's) must not bring back the other one.
  empty_.set_no_show_all(true);
  scroller_.set_no_show_all(true);
  pack_start(empty_, true, true);
  list_.set_margin_start(12);
  list_.set_margin_end(12);
  list_.set_margin_top(12);
  list_.set_margin_bottom(12);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);
  pack_start(scroller_, true, true);
  list_.show();
  scope_.watch(callsPanelSectionsProvider,
               [this](const std::vector<CallsSection>& sections) { show(sections); });
}

CallsPanel::~CallsPanel() {
  for (Gtk::Widget* child : list_.get_children()) list_.remove(*child);
}

CallCard* CallsPanel::cardOf(const std::string& callId) const {
  auto it = cards_.find(callId);
  return it == cards_.end() ? nullptr : it->second.get();
}

void CallsPanel::show(const std::vector<CallsSection>& sections) {
  for (Gtk::Widget* child : list_.get_children()) list_.remove(*child);
  headings_.clear();
  std::map<std::string, std::unique_ptr<CallCard>> kept;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const CallsSection& section = sections[s];
    auto heading = std::make_unique<Gtk::Label>();
    heading->set_text(section.title);
    heading->set_halign(Gtk::ALIGN_START);
    heading->get_style_context()->add_class("tavrin-calls-section");
    if (s > 0) heading->set_margin_top(8);
    list_.pack_start(*heading, false, false);
    heading->show();
    headings_.push_back(std::move(heading));
    for (const CallItem& item : section.items) {
      // A call that changed kind (rang, now connected) gets a fresh card.
      auto it = cards_.find(item.call.id);
      std::unique_ptr<CallCard> card;
      if (it != cards_.end() && it->second->kind() == item.kind) {
        card = std::move(it->second);
        card->update(item);
      } else {
        card = std::make_unique<CallCard>(scope_.container(), item);
      }
      list_.pack_start(*card, false, false);
      card->show();
      kept[item.call.id] = std::move(card);
    }
  }
  cards_ = std::move(kept);
  empty_.set_visible(sections.empty());
  scroller_.set_visible(!sections.empty());
}

void CallsPanel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Box::get_preferred_width_vfunc(minimum, natural);
  natural = minimum;
}

}  // namespace tavrin
