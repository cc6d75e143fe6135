#include "velkira/src/ui/shell/velkira_side_action_bar.h"

#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

VelkiraSideActionBar::VelkiraSideActionBar()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      column_(Gtk::ORIENTATION_VERTICAL, 0),
      group_(Gtk::ORIENTATION_VERTICAL, 4) {
  get_style_context()->add_class("velkira-side-bar");
  set_no_show_all(true);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_overlay_scrolling(true);
  scroller_.set_vexpand(true);
  column_.set_margin_top(8);
  column_.set_margin_bottom(8);
  // The group fills the column, which fills at least the bar's height; the
  // group's alignment places the actions in it.
  column_.pack_start(group_, true, true);
  scroller_.add(column_);
  pack_start(scroller_, true, true);
  scroller_.show_all();
  setBarWidth(64);
  place();
}

void VelkiraSideActionBar::setActions(std::vector<VelkiraSideAction> actions) {
  actions_ = std::move(actions);
  for (auto& b : buttons_) group_.remove(*b);
  buttons_.clear();
  for (const VelkiraSideAction& action : actions_) {
    auto button = std::make_unique<Gtk::Button>();
    button->get_style_context()->add_class("velkira-icon-button");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_CENTER);
    button->add(*Gtk::make_managed<VelkiraIconView>(action.icon, 24));
    VelkiraAccessible::setTooltipAndName(*button, action.tooltip);
    button->signal_clicked().connect([onTap = action.onTap] {
      VelkiraHapticX::trigger(VelkiraHaptic::selection);
      if (onTap) onTap();
    });
    group_.pack_start(*button, false, false);
    button->show_all();
    buttons_.push_back(std::move(button));
  }
  // No actions: the bar takes no space at all.
  set_visible(!actions_.empty());
}

void VelkiraSideActionBar::setAlignment(VelkiraSideBarAlignment alignment) {
  alignment_ = alignment;
  place();
}

void VelkiraSideActionBar::setBarWidth(int width) {
  set_size_request(width, -1);
}

void VelkiraSideActionBar::setBackgroundColor(std::optional<VelkiraColor> color) {
  if (background_) get_style_context()->remove_provider(background_);
  background_.reset();
  if (!color) return;
  background_ = Gtk::CssProvider::create();
  background_->load_from_data(
      ".velkira-side-bar { background-color: " + VelkiraThemeCss::color(*color) + "; }");
  get_style_context()->add_provider(background_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
}

void VelkiraSideActionBar::setShowBorder(bool show) {
  if (show) {
    get_style_context()->add_class("with-border");
  } else {
    get_style_context()->remove_class("with-border");
  }
}

void VelkiraSideActionBar::place() {
  switch (alignment_) {
    case VelkiraSideBarAlignment::top:
      group_.set_valign(Gtk::ALIGN_START);
      break;
    case VelkiraSideBarAlignment::center:
      group_.set_valign(Gtk::ALIGN_CENTER);
      break;
    case VelkiraSideBarAlignment::bottom:
    case VelkiraSideBarAlignment::spaceBetween:
      // spaceBetween holds an empty leading group: the actions end up at the bottom.
      group_.set_valign(Gtk::ALIGN_END);
      break;
  }
}

std::vector<Gtk::Button*> VelkiraSideActionBar::actionButtons() {
  std::vector<Gtk::Button*> out;
  for (auto& b : buttons_) out.push_back(b.get());
  return out;
}
