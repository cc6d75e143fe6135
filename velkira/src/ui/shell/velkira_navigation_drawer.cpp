#include "velkira/src/ui/shell/velkira_navigation_drawer.h"

#include "velkira/src/ui/shell/velkira_app_shell_notifier.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

// One section: the icon, the label and its count.
class VelkiraNavigationDrawer::Tile : public Gtk::ToggleButton {
 public:
  Tile()
      : row_(Gtk::ORIENTATION_HORIZONTAL, 14),
        icon_({}, 22),
        badge_(nullptr, VelkiraBadgeSize::small) {
    get_style_context()->add_class("velkira-drawer-tile");
    set_relief(Gtk::RELIEF_NONE);
    label_.get_style_context()->add_class("velkira-drawer-label");
    label_.set_xalign(0);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    row_.pack_start(icon_, false, false);
    row_.pack_start(label_, true, true);
    row_.pack_start(badge_, false, false);
    add(row_);
    row_.show();
    icon_.show();
    label_.show();
  }

  void set(const VelkiraSectionItem& item, bool selected) {
    icon_.setIcon(selected ? item.selectedIcon : item.icon);
    label_.set_text(item.label);
    badge_.setCount(item.badgeCount);
    VelkiraAccessible::setTooltipAndName(*this, item.label);
    set_active(selected);
  }

 private:
  Gtk::Box row_;
  VelkiraIconView icon_;
  Gtk::Label label_;
  VelkiraBadge badge_;
};

VelkiraNavigationDrawer::VelkiraNavigationDrawer(platform::state::Container& container,
                                                 std::vector<VelkiraSectionItem> items,
                                                 int selectedIndex,
                                                 std::function<void(int)> onSelect)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      items_(std::move(items)),
      selectedIndex_(selectedIndex),
      onSelect_(std::move(onSelect)),
      list_(Gtk::ORIENTATION_VERTICAL, 4),
      scope_(container) {
  get_style_context()->add_class("velkira-drawer");
  set_size_request(kWidth, -1);
  setFullWidth(false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  list_.set_margin_start(12);
  list_.set_margin_end(12);
  list_.set_margin_top(8);
  list_.set_margin_bottom(8);
  scroller_.add(list_);
  list_.show();
  pack_start(scroller_, true, true);
  scroller_.show();
  sync();
}

VelkiraNavigationDrawer::~VelkiraNavigationDrawer() {
  scope_.end();
}

void VelkiraNavigationDrawer::setItems(std::vector<VelkiraSectionItem> items) {
  items_ = std::move(items);
  sync();
}

void VelkiraNavigationDrawer::setSelectedIndex(int index) {
  selectedIndex_ = index;
  sync();
}

void VelkiraNavigationDrawer::setFullWidth(bool fullWidth) {
  if (fullWidth) {
    get_style_context()->remove_class("docked-edge");
    set_size_request(-1, -1);
  } else {
    get_style_context()->add_class("docked-edge");
    set_size_request(kWidth, -1);
  }
}

std::vector<Gtk::ToggleButton*> VelkiraNavigationDrawer::tiles() {
  std::vector<Gtk::ToggleButton*> out;
  for (auto& t : tiles_) out.push_back(t.get());
  return out;
}

void VelkiraNavigationDrawer::sync() {
  mapping_ = true;
  while (tiles_.size() > items_.size()) {
    list_.remove(*tiles_.back());
    tiles_.pop_back();
  }
  while (tiles_.size() < items_.size()) {
    auto tile = std::make_unique<Tile>();
    const int index = static_cast<int>(tiles_.size());
    tile->signal_clicked().connect([this, index] {
      if (!mapping_) onTile(index);
    });
    list_.pack_start(*tile, false, false);
    tile->show();
    tiles_.push_back(std::move(tile));
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    tiles_[i]->set(items_[i], static_cast<int>(i) == selectedIndex_);
  }
  mapping_ = false;
}

void VelkiraNavigationDrawer::onTile(int index) {
  // A toggle button flips itself on a click: the current section decides.
  sync();
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  if (onSelect_) onSelect_(index);
  scope_.container().notifier(velkiraAppShellProvider).closeOverlayDrawer();
}
