/*
 * Builds the header's widget tree once, in the constructor, and leaves relayout as the one place
 * where the current state is mapped onto the menu button, the entries and the toggle. Setters that
 * change any of these store their value and call relayout, which reads the window and the
 * configuration afresh, asks VelkiraHeaderLayout for its decisions and writes them onto the
 * existing widgets. Size changes and device profile changes reach relayout through scope_.defer
 * instead of calling it directly. The title area and the divider are configured during
 * construction only, so relayout adjusts no more than the title area's margin.
 */
#include "velkira/src/ui/shell/velkira_header_bar.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/image.h>

#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_logo.h"

namespace {

constexpr int kBrandHeight = 36;
constexpr int kBrandMaxWidth = 240;

void setHeaderClass(Gtk::Widget& w, const char* name, bool on) {
  if (on) {
    w.get_style_context()->add_class(name);
  } else {
    w.get_style_context()->remove_class(name);
  }
}

}  // namespace

// One header action: an icon button with the item's count badge.
class VelkiraHeaderBar::EntryButton : public Gtk::Button {
 public:
  // badge_ receives a pointer to icon_, so icon_ has to stay declared before it. The button opts
  // out of show_all because relayout alone decides whether it is visible; its content is therefore
  // shown here explicitly.
  explicit EntryButton(const char* kind) : icon_({}, 24), badge_(&icon_) {
    get_style_context()->add_class("velkira-icon-button");
    get_style_context()->add_class(kind);
    set_relief(Gtk::RELIEF_NONE);
    set_valign(Gtk::ALIGN_CENTER);
    set_no_show_all(true);
    badge_.set_halign(Gtk::ALIGN_CENTER);
    badge_.set_valign(Gtk::ALIGN_CENTER);
    add(badge_);
    badge_.show_all();
    signal_clicked().connect([this] {
      VelkiraHapticX::trigger(VelkiraHaptic::selection);
      if (onTap_) onTap_();
    });
  }

  // Sets the count to 0 because a quick action carries none. No colour needs clearing: quick
  // action and notification buttons live in separate vectors and never change roles.
  void setQuickAction(const VelkiraQuickAction& action) {
    icon_.setIcon(action.icon);
    badge_.setCount(0);
    VelkiraAccessible::setTooltipAndName(*this, action.label);
    onTap_ = action.onTap;
  }

  void setNotification(const VelkiraNotificationItem& item) {
    icon_.setIcon(item.icon);
    badge_.setCount(item.count);
    badge_.setType(item.badgeType);
    badge_.setBackgroundColor(item.badgeColor);
    VelkiraAccessible::setTooltipAndName(*this, item.tooltip);
    onTap_ = item.onTap;
    auto context = icon_.get_style_context();
    // The previous item's colour provider is detached first. Buttons are reused across updates, so
    // otherwise providers would pile up, and an item without a colour would keep the last one's.
    if (colour_) context->remove_provider(colour_);
    colour_.reset();
    if (item.color) {
      colour_ = Gtk::CssProvider::create();
      colour_->load_from_data(".velkira-icon { color: " + VelkiraThemeCss::color(*item.color) +
                              "; }");
      context->add_provider(colour_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    }
  }

  VelkiraBadge& badge() { return badge_; }

 private:
  VelkiraIconView icon_;
  VelkiraBadge badge_;
  std::function<void()> onTap_;
  Glib::RefPtr<Gtk::CssProvider> colour_;
};

VelkiraHeaderBar::VelkiraHeaderBar(platform::state::Container& container, std::string title)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      title_(std::move(title)),
      menuRule_([](const VelkiraShellWindow&) { return true; }),
      bar_(Gtk::ORIENTATION_HORIZONTAL, 0),
      menuIcon_(VelkiraIcons::menu, 24),
      titleArea_(Gtk::ORIENTATION_HORIZONTAL, 0),
      actionsArea_(Gtk::ORIENTATION_HORIZONTAL, 0),
      toggleContent_(Gtk::ORIENTATION_HORIZONTAL, 4),
      toggleIcon_(VelkiraIcons::doubleArrowLeft, 18),
      toggleBadge_(nullptr, VelkiraBadgeSize::small),
      entriesRow_(Gtk::ORIENTATION_HORIZONTAL, 0),
      scope_(container) {
  get_style_context()->add_class("velkira-header");
  bar_.get_style_context()->add_class("velkira-header-bar");
  bar_.set_size_request(-1, static_cast<int>(VelkiraHeaderLayout::kBarHeight));

  menu_.get_style_context()->add_class("velkira-icon-button");
  menu_.set_relief(Gtk::RELIEF_NONE);
  menu_.set_valign(Gtk::ALIGN_CENTER);
  menu_.set_size_request(40, 40);
  menu_.add(menuIcon_);
  menuIcon_.show();
  // Keeps an ancestor's show_all from revealing the button against the decision made in relayout.
  // The title area, toggle and divider are set up the same way.
  menu_.set_no_show_all(true);
  menu_.signal_clicked().connect([this] {
    VelkiraHapticX::trigger(VelkiraHaptic::selection);
    if (onMenuPressed_) onMenuPressed_();
  });
  bar_.pack_start(menu_, false, false);

  titleArea_.set_valign(Gtk::ALIGN_CENTER);
  titleArea_.set_no_show_all(true);
  name_.get_style_context()->add_class("velkira-header-name");
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_xalign(0);
  name_.set_no_show_all(true);
  buildTitleArea();
  bar_.pack_start(titleArea_, true, true);

  toggle_.get_style_context()->add_class("velkira-header-toggle");
  toggle_.set_relief(Gtk::RELIEF_NONE);
  toggle_.set_valign(Gtk::ALIGN_CENTER);
  toggle_.set_margin_start(2);
  toggle_.set_margin_end(2);
  toggle_.set_no_show_all(true);
  // Named from the start: before its first layout GTK would name it after
  // the glyph of its icon, a private-use character no one can read.
  VelkiraAccessible::setTooltipAndName(toggle_, "Ver más acciones");
  toggleContent_.pack_start(toggleIcon_, false, false);
  toggleContent_.pack_start(toggleBadge_, false, false);
  toggleContent_.set_halign(Gtk::ALIGN_CENTER);
  toggleIcon_.show();
  toggleContent_.show();
  toggle_.add(toggleContent_);
  toggle_.signal_clicked().connect([this] { toggleExpanded(); });
  actionsArea_.pack_start(toggle_, false, false);

  // The entries scroll when they do not fit, starting at their right end.
  entriesScroller_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  entriesScroller_.set_propagate_natural_width(true);
  entriesScroller_.set_valign(Gtk::ALIGN_CENTER);
  entriesScroller_.add(entriesRow_);
  entriesRow_.show();
  // The adjustment's changed signal reports new bounds or page size, not a new value, so scrolling
  // by the user does not snap back. With an upper bound of 400 and a page of 240 the value becomes
  // 160, the right end.
  entriesScroller_.get_hadjustment()->signal_changed().connect([this] {
    auto adj = entriesScroller_.get_hadjustment();
    adj->set_value(adj->get_upper() - adj->get_page_size());
  });
  actionsArea_.pack_start(entriesScroller_, false, false);
  entriesScroller_.show();
  actionsArea_.set_margin_end(4);
  actionsArea_.show();
  bar_.pack_end(actionsArea_, false, false);
  bar_.show();
  pack_start(bar_, false, false);

  // Divider settings are read once here. A thickness of 0 or less hides the divider, and an unset
  // one counts as 1.
  VelkiraHeaderConfig s = section();
  double thickness = s.dividerThickness.value_or(1);
  divider_.get_style_context()->add_class("velkira-header-divider");
  divider_.set_size_request(-1, thickness > 0 ? static_cast<int>(thickness) : 0);
  divider_.set_no_show_all(true);
  divider_.set_visible(thickness > 0);
  if (s.dividerColor) {
    VelkiraColor c = VelkiraColors::parseHexColor(*s.dividerColor);
    dividerColor_ = Gtk::CssProvider::create();
    dividerColor_->load_from_data(
        ".velkira-header-divider { background-color: " + VelkiraThemeCss::color(c) + "; }");
    divider_.get_style_context()->add_provider(dividerColor_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  }
  pack_start(divider_, false, false);

  // The first layout runs directly, so the widgets hold valid decisions before any profile change
  // is heard.
  relayout();
  scope_.keep(VelkiraDeviceProfileManager::shared().addListener(
      scope_.guard([this] { scope_.defer([this] { relayout(); }); })));
}

// Ends the scope while every widget and member that its callbacks use still exists.
VelkiraHeaderBar::~VelkiraHeaderBar() {
  scope_.end();
}

// Falls back to a default configuration until the framework is initialized. Callers ask again each
// time instead of caching the result, so relayout works from the current values.
VelkiraHeaderConfig VelkiraHeaderBar::section() const {
  return VelkiraFrameworkLink::isInitialized() ? VelkiraFrameworkLink::config().ui().headerBar
                                               : VelkiraHeaderConfig();
}

VelkiraShellWindow VelkiraHeaderBar::window() const {
  return VelkiraShellWindow::classify(VelkiraMediaQuery::of(*this));
}

// Meant to run once, from the constructor: it packs children without removing earlier ones. The
// brand file comes from the branding configuration once the framework is initialized, otherwise
// from the header section, and an empty name means no brand at all.
void VelkiraHeaderBar::buildTitleArea() {
  VelkiraHeaderConfig s = section();
  std::string brandAsset = VelkiraFrameworkLink::isInitialized()
                               ? VelkiraFrameworkLink::config().branding.brandAsset
                               : s.brandAsset;
  if (s.showBrand && !brandAsset.empty()) {
    Glib::RefPtr<Gdk::Pixbuf> image;
    // A file that cannot be loaded leaves image null, which leads to the painted insignia below
    // instead of an error.
    try {
      image = Gdk::Pixbuf::create_from_file(VelkiraLogo::assetDirectory() + "/" + brandAsset);
    } catch (const Glib::Error&) {
    }
    if (image) {
      // Scales to a height of 36 first, then shrinks both sides if the width exceeds 240. A 1000
      // by 100 image becomes 360 by 36, then 240 by 24. The max guards the division against a zero
      // height.
      int w = image->get_width() * kBrandHeight / std::max(1, image->get_height());
      int h = kBrandHeight;
      if (w > kBrandMaxWidth) {
        h = h * kBrandMaxWidth / w;
        w = kBrandMaxWidth;
      }
      brand_ = Gtk::make_managed<Gtk::Image>(image->scale_simple(w, h, Gdk::INTERP_BILINEAR));
    } else {
      // The painted insignia in the primary colour stands in for a missing image.
      VelkiraLogoSpec insignia;
      insignia.size = 28;
      brand_ = Gtk::make_managed<VelkiraLogo>(insignia);
    }
    // The gap is added only when the logo or the name follows, so a lone brand has no trailing
    // space.
    brand_->set_margin_end(s.showIcon || s.showAppName ? 4 : 0);
    titleArea_.pack_start(*brand_, false, false);
    brand_->show();
  }
  if (s.showIcon) {
    logo_ = VelkiraLogo::resolveAppLogo(24);
    logo_->set_margin_end(s.showAppName ? 8 : 0);
    titleArea_.pack_start(*logo_, false, false);
    logo_->show();
  }
  if (s.showAppName) {
    name_.set_text(title_);
    titleArea_.pack_start(name_, true, true);
    name_.show();
  }
  titleArea_.set_visible(s.showAppName || s.showIcon || brand_);
}

// Needs no relayout, since the title plays no part in the layout decisions. If the name is
// configured off, the label is updated but stays unpacked and hidden.
void VelkiraHeaderBar::setTitle(const std::string& title) {
  title_ = title;
  name_.set_text(title_);
}

void VelkiraHeaderBar::setNotifications(std::vector<VelkiraNotificationItem> items) {
  notifications_ = std::move(items);
  relayout();
}

void VelkiraHeaderBar::setQuickActions(std::vector<VelkiraQuickAction> actions) {
  quickActions_ = std::move(actions);
  relayout();
}

// Replaces the same rule that setMenuButtonRule sets, so whichever of the two is called last wins.
void VelkiraHeaderBar::setShowMenuButton(bool allowed) {
  menuRule_ = [allowed](const VelkiraShellWindow&) { return allowed; };
  relayout();
}

void VelkiraHeaderBar::setMenuButtonRule(MenuButtonRule rule) {
  menuRule_ = std::move(rule);
  relayout();
}

void VelkiraHeaderBar::setDrawerOpen(bool open) {
  // An unchanged state returns early, sparing a full relayout when the drawer's state is merely
  // reported again.
  if (open == drawerOpen_) return;
  drawerOpen_ = open;
  relayout();
}

void VelkiraHeaderBar::setHideMenuButtonOnLargeDesktop(std::optional<bool> hide) {
  hideOnLargeDesktop_ = hide;
  relayout();
}

void VelkiraHeaderBar::setOnMenuPressed(std::function<void()> onPressed) {
  onMenuPressed_ = std::move(onPressed);
}

// An empty rule counts as a refusal, so passing an empty function to setMenuButtonRule hides the
// button instead of throwing when called.
bool VelkiraHeaderBar::menuButtonAllowed(const VelkiraShellWindow& window) const {
  return menuRule_ && menuRule_(window);
}

bool VelkiraHeaderBar::hideMenuButtonOnLargeDesktop() const {
  // A value set through the setter, even false, overrides the configuration; only an unset one
  // falls through to the header section.
  return hideOnLargeDesktop_.value_or(section().hideMenuButtonOnLargeDesktop);
}

// Works the answer out from the present window instead of reading the widget's visibility, so it
// can be ahead of a relayout that is still deferred.
bool VelkiraHeaderBar::showsMenuButton() const {
  VelkiraShellWindow w = window();
  return VelkiraHeaderLayout::showsMenuButton(w, menuButtonAllowed(w),
                                              hideMenuButtonOnLargeDesktop());
}

int VelkiraHeaderBar::preferredHeight() const {
  return static_cast<int>(VelkiraHeaderLayout::preferredHeight(section().dividerThickness));
}

std::vector<Gtk::Button*> VelkiraHeaderBar::entryButtons() {
  std::vector<Gtk::Button*> out;
  for (auto& b : quickButtons_) out.push_back(b.get());
  for (auto& b : notificationButtons_) out.push_back(b.get());
  return out;
}

void VelkiraHeaderBar::syncButtons() {
  // One button per quick action and per item, in entry order; kept across updates.
  auto resize = [this](std::vector<std::unique_ptr<EntryButton>>& buttons, std::size_t n,
                       const char* kind) {
    if (buttons.size() == n) return false;
    while (buttons.size() > n) {
      // A surplus button leaves the row before pop_back destroys it. New buttons are only created
      // here; the repacking below places them.
      entriesRow_.remove(*buttons.back());
      buttons.pop_back();
    }
    while (buttons.size() < n) buttons.push_back(std::make_unique<EntryButton>(kind));
    return true;
  };
  bool changed = resize(quickButtons_, quickActions_.size(), "velkira-quick-action");
  // resize stands on the left of the || on purpose: the other way round, a change among the quick
  // actions would short-circuit and leave the notification buttons at their old count.
  changed =
      resize(notificationButtons_, notifications_.size(), "velkira-header-notification") || changed;
  if (changed) {
    // The row is emptied and refilled because a new quick action button must come before the
    // notifications, and simply appending it would put it after them. The vectors own the buttons,
    // so removal from the row does not destroy them.
    for (Gtk::Widget* child : entriesRow_.get_children()) entriesRow_.remove(*child);
    for (auto& b : quickButtons_) entriesRow_.pack_start(*b, false, false);
    for (auto& b : notificationButtons_) entriesRow_.pack_start(*b, false, false);
  }
  // Buttons are matched to items by position, not identity. When the first of three items goes,
  // the last button is destroyed and the other two take over the remaining items, so every
  // property has to be set again.
  for (std::size_t i = 0; i < quickActions_.size(); ++i) {
    quickButtons_[i]->setQuickAction(quickActions_[i]);
  }
  for (std::size_t i = 0; i < notifications_.size(); ++i) {
    notificationButtons_[i]->setNotification(notifications_[i]);
  }
}

void VelkiraHeaderBar::relayout() {
  VelkiraShellWindow w = window();
  // Recorded here too, so that a size allocation in the same window class does not schedule
  // another pass.
  lastWindow_ = w;
  VelkiraHeaderConfig s = section();

  VelkiraMenuButton menu = VelkiraHeaderLayout::menuButton(
      w, menuButtonAllowed(w), hideMenuButtonOnLargeDesktop(), s.useMoreVertOnTouch, drawerOpen_);
  menu_.set_visible(menu.shown);
  menuIcon_.setIcon(menu.icon);
  VelkiraAccessible::setTooltipAndName(menu_, menu.tooltip);
  titleArea_.set_margin_start(menu.shown ? 4 : 16);

  // Has to come before the visibility flags, which are sized from the button vectors and indexed
  // by item position.
  syncButtons();
  actions_ = VelkiraHeaderLayout::actions(
      VelkiraHeaderLayout::entries(quickActions_, notifications_),
      VelkiraHeaderLayout::maxVisible(s.maxVisibleActions, w.maxVisibleHeaderIcons), expanded_);
  std::vector<bool> shownQuick(quickButtons_.size()), shownItems(notificationButtons_.size());
  // All flags start false, so an entry absent from the shown list is hidden. An entry's index
  // counts within its own kind: with two quick actions and one notification, the notification sets
  // shownItems[0], not [2].
  for (std::size_t i : actions_.shown) {
    const VelkiraHeaderEntry& e = actions_.entries[i];
    (e.kind == VelkiraHeaderEntry::Kind::quickAction ? shownQuick : shownItems)[e.index] = true;
  }
  for (std::size_t i = 0; i < quickButtons_.size(); ++i)
    quickButtons_[i]->set_visible(shownQuick[i]);
  for (std::size_t i = 0; i < notificationButtons_.size(); ++i) {
    notificationButtons_[i]->set_visible(shownItems[i]);
  }

  toggle_.set_visible(actions_.collapsing);
  // While nothing collapses the toggle is hidden and its content left alone. expanded_ is kept as
  // well, so the toggle returns in its earlier state.
  if (actions_.collapsing) {
    toggleIcon_.setIcon(expanded_ ? VelkiraIcons::doubleArrowRight : VelkiraIcons::doubleArrowLeft);
    // A count of 0 is passed when the layout wants no badge, so a number from an earlier pass does
    // not linger.
    toggleBadge_.setCount(actions_.toggleBadge ? actions_.hiddenCount : 0);
    setHeaderClass(toggle_, "with-badge", actions_.toggleBadge);
    VelkiraAccessible::setTooltipAndName(toggle_, actions_.toggleTooltip);
  }
}

void VelkiraHeaderBar::toggleExpanded() {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  expanded_ = !expanded_;
  relayout();
}

void VelkiraHeaderBar::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // A new window class or profile can change the menu button and the maximum.
  VelkiraShellWindow w = window();
  if (w == lastWindow_) return;
  // Stored before deferring, so further allocations in the same window class do not queue more
  // relayouts. The work is deferred because relayout changes visibility and margins, which would
  // request a new size in the middle of this allocation.
  lastWindow_ = w;
  scope_.defer([this] { relayout(); });
}
