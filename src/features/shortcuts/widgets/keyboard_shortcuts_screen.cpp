#include "src/features/shortcuts/widgets/keyboard_shortcuts_screen.h"

#include <gtkmm/separator.h>

#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {

KeyboardShortcutsScreen::KeyboardShortcutsScreen(platform::state::Container& container)
    : scope_(container) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(16);
  column_.set_margin_bottom(16);
  intro_.set_text(KeyboardShortcutsScreenModel::kIntro);
  intro_.set_line_wrap(true);
  intro_.set_xalign(0);
  intro_.get_style_context()->add_class("velkira-text-body-medium");
  intro_.get_style_context()->add_class("dim-label");
  column_.pack_start(intro_, false, false);
  build(KeyboardShortcutsScreenModel::groups(container.read(keyboardShortcutsProvider)));
  reset_.set_halign(Gtk::ALIGN_CENTER);
  reset_.set_margin_top(24);
  VelkiraAccessible::setName(reset_, KeyboardShortcutsScreenModel::kReset);
  column_.pack_start(reset_, false, false);
  add(column_);
  show_all();
  reset_.signal_clicked().connect([this] {
    auto& notifier = scope_.container().notifier(keyboardShortcutsProvider);
    platform::detach(notifier.resetDefaults());
    VelkiraToast::show(*this, KeyboardShortcutsScreenModel::kResetToast, ::ToastType::info);
  });
  scope_.watch(keyboardShortcutsProvider, [this](const KeyboardShortcutsConfig& config) {
    present(KeyboardShortcutsScreenModel::groups(config));
  });
}

KeyboardShortcutsScreen::~KeyboardShortcutsScreen() = default;

void KeyboardShortcutsScreen::build(const std::vector<ShortcutGroup>& groups) {
  for (const ShortcutGroup& group : groups) {
    auto* heading = Gtk::manage(new Gtk::Label(group.heading));
    heading->set_xalign(0);
    heading->set_margin_top(24);
    heading->set_margin_bottom(4);
    heading->get_style_context()->add_class("velkira-text-label-medium");
    heading->get_style_context()->add_class("dim-label");
    column_.pack_start(*heading, false, false);
    auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    bool first = true;
    for (const ShortcutSwitchRow& r : group.rows) {
      if (!first) rows->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
      first = false;
      auto row = std::make_unique<Row>();
      auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
      auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
      auto* title = Gtk::manage(new Gtk::Label(r.title));
      title->set_xalign(0);
      title->get_style_context()->add_class("velkira-text-title-small");
      row->subtitle.set_xalign(0);
      row->subtitle.set_line_wrap(true);
      row->subtitle.get_style_context()->add_class("velkira-text-body-small");
      row->subtitle.get_style_context()->add_class("dim-label");
      texts->pack_start(*title, false, false);
      texts->pack_start(row->subtitle, false, false);
      line->pack_start(*texts, true, true);
      row->toggle.set_valign(Gtk::ALIGN_CENTER);
      VelkiraAccessible::setName(row->toggle, r.title);
      line->pack_end(row->toggle, false, false);
      rows->pack_start(*line, false, false);
      Row* raw = row.get();
      const ShortcutSwitch which = r.which;
      row->toggle.property_active().signal_changed().connect([this, raw, which] {
        if (raw->updating) return;
        auto& notifier = scope_.container().notifier(keyboardShortcutsProvider);
        platform::detach(
            KeyboardShortcutsScreenModel::set(notifier, which, raw->toggle.get_active()));
      });
      rows_.emplace(r.which, std::move(row));
    }
    column_.pack_start(*Gtk::manage(new VelkiraCard(rows)), false, false);
  }
}

void KeyboardShortcutsScreen::present(const std::vector<ShortcutGroup>& groups) {
  for (const ShortcutGroup& group : groups) {
    for (const ShortcutSwitchRow& r : group.rows) {
      Row& row = *rows_.at(r.which);
      row.subtitle.set_text(r.subtitle);
      row.updating = true;
      row.toggle.set_active(r.on);
      row.updating = false;
    }
  }
}

}  // namespace tavrin
