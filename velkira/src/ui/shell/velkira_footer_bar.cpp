/*
 * Shows the sections as equally wide destinations and puts those that do not fit behind a "More"
 * button, which opens a bottom sheet. inputs() measures the texts, VelkiraFooterLayout::compute()
 * decides how many fit, and apply() writes the result to the buttons; changes of items, selection,
 * label, profile and width all take this path. A click does not move the highlight itself: it is
 * reported through onSelect_, and the highlight follows when setSelectedIndex() is called. There
 * is one button per item, shown or not, so items_ and destinations_ must keep the same length.
 */
#include "velkira/src/ui/shell/velkira_footer_bar.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"
#include "velkira/src/ui/shell/velkira_app_shell_notifier.h"
#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

namespace {

// Falls back to a default configuration, so a footer can be built before the framework link is
// initialised.
VelkiraFooterConfig footerSection() {
  return VelkiraFrameworkLink::isInitialized() ? VelkiraFrameworkLink::config().ui().footerBar
                                               : VelkiraFooterConfig();
}

}  // namespace

// One destination: the icon (with its count badge) on the indicator pill and
// the label under it.
class VelkiraFooterBar::Destination : public Gtk::Button {
 public:
  // icon_ must stay declared before badge_, which receives a pointer to it: members are built in
  // declaration order and destroyed in reverse.
  Destination()
      : column_(Gtk::ORIENTATION_VERTICAL, 4),
        icon_({}, 24),
        badge_(&icon_, VelkiraBadgeSize::small) {
    get_style_context()->add_class("velkira-footer-item");
    set_relief(Gtk::RELIEF_NONE);
    indicator_.get_style_context()->add_class("velkira-footer-indicator");
    indicator_.set_halign(Gtk::ALIGN_CENTER);
    badge_.set_halign(Gtk::ALIGN_CENTER);
    badge_.set_valign(Gtk::ALIGN_CENTER);
    badge_.set_hexpand(true);
    indicator_.pack_start(badge_, true, true);
    label_.get_style_context()->add_class("velkira-footer-label");
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    label_.set_max_width_chars(1);  // the slot decides the width, not the text
    label_.set_halign(Gtk::ALIGN_FILL);
    column_.pack_start(indicator_, false, false);
    column_.pack_start(label_, false, false);
    column_.set_valign(Gtk::ALIGN_CENTER);
    add(column_);
    column_.show_all();
  }

  void set(const std::string& label, VelkiraIcon icon, int badgeCount, bool selected,
           const std::string& name) {
    label_.set_text(label);
    icon_.setIcon(icon);
    badge_.setCount(badgeCount);
    VelkiraAccessible::setTooltipAndName(*this, name);
    if (selected) {
      get_style_context()->add_class("selected");
    } else {
      get_style_context()->remove_class("selected");
    }
  }

  // The width of text on one line in this destination's unselected label style.
  double measure(const std::string& text) {
    // The class comes off only for the measurement and goes back on before returning. Otherwise
    // the widths, and with them the number of items that fit, could depend on whether "More" is
    // selected.
    bool selected = get_style_context()->has_class("selected");
    if (selected) get_style_context()->remove_class("selected");
    auto layout = label_.create_pango_layout(text);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    if (selected) get_style_context()->add_class("selected");
    return w;
  }

  bool selected() { return get_style_context()->has_class("selected"); }
  Gtk::Label& label() { return label_; }
  VelkiraBadge& badge() { return badge_; }

 private:
  Gtk::Box column_;
  Gtk::Box indicator_;
  VelkiraIconView icon_;
  VelkiraBadge badge_;
  Gtk::Label label_;
};

VelkiraFooterBar::VelkiraFooterBar(platform::state::Container& container,
                                   std::vector<VelkiraSectionItem> items, int selectedIndex,
                                   std::function<void(int)> onSelect, double minItemWidth,
                                   std::string moreLabel)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      items_(std::move(items)),
      selectedIndex_(selectedIndex),
      onSelect_(std::move(onSelect)),
      minItemWidth_(minItemWidth),
      moreLabel_(std::move(moreLabel)),
      band_(Gtk::ORIENTATION_HORIZONTAL, 0),
      bar_(Gtk::ORIENTATION_HORIZONTAL, 0),
      scope_(container) {
  get_style_context()->add_class("velkira-footer");
  VelkiraFooterConfig section = footerSection();
  double thickness = section.dividerThickness.value_or(1);
  divider_.get_style_context()->add_class("velkira-footer-divider");
  divider_.set_size_request(-1, static_cast<int>(thickness));
  divider_.set_no_show_all(true);
  divider_.set_visible(thickness > 0);
  if (section.dividerColor) {
    // A colour that does not parse gives a transparent line.
    VelkiraColor c = VelkiraColors::parseHexColor(*section.dividerColor);
    dividerColor_ = Gtk::CssProvider::create();
    dividerColor_->load_from_data(
        ".velkira-footer-divider { background-color: " + VelkiraThemeCss::color(c) + "; }");
    // The provider is attached to the divider alone, and its priority is 10 above the
    // application's, so the configured colour wins over a rule loaded at application priority.
    divider_.get_style_context()->add_provider(dividerColor_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  }
  pack_start(divider_, false, false);

  band_.get_style_context()->add_class("velkira-footer-band");
  bar_.get_style_context()->add_class("velkira-footer-bar");
  bar_.set_homogeneous(true);
  band_.pack_start(bar_, true, true);
  pack_start(band_, false, false);

  // Created before rebuildDestinations(), which packs it and, through relayout(), uses it to
  // measure the texts.
  more_ = std::make_unique<Destination>();
  more_->signal_clicked().connect([this] { openOverflow(); });
  rebuildDestinations();
  band_.show();
  bar_.show();

  // New profile tokens (a maximum, centring, a height) take effect at once.
  scope_.keep(VelkiraDeviceProfileManager::shared().addListener(
      scope_.guard([this] { scope_.defer([this] { relayout(); }); })));
}

VelkiraFooterBar::~VelkiraFooterBar() {
  scope_.end();
}

void VelkiraFooterBar::rebuildDestinations() {
  for (auto& d : destinations_) bar_.remove(*d);
  bar_.remove(*more_);
  destinations_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto d = std::make_unique<Destination>();
    // The position is captured by value and stays right because setItems() rebuilds all buttons
    // when the count changes; with the same count, position i still means item i.
    d->signal_clicked().connect([this, i] { onDestination(static_cast<int>(i)); });
    d->set_no_show_all(true);
    bar_.pack_start(*d, true, true);
    destinations_.push_back(std::move(d));
  }
  more_->set_no_show_all(true);
  // Packed again after the new destinations, so "More" stays last in the row.
  bar_.pack_start(*more_, true, true);
  relayout();
}

void VelkiraFooterBar::setItems(std::vector<VelkiraSectionItem> items) {
  // Compared before items_ is overwritten. With an unchanged count the buttons are kept and only
  // their contents are set again, so keyboard focus is not lost to a badge update.
  bool sameCount = items.size() == items_.size();
  items_ = std::move(items);
  if (sameCount) {
    relayout();
  } else {
    rebuildDestinations();
  }
}

void VelkiraFooterBar::setSelectedIndex(int index) {
  selectedIndex_ = index;
  relayout();
}

void VelkiraFooterBar::setMoreLabel(std::string label) {
  moreLabel_ = std::move(label);
  relayout();
}

int VelkiraFooterBar::barHeight() const {
  VelkiraDeviceProfileConfig tokens =
      VelkiraScreenContextX::deviceConfig(VelkiraMediaQuery::of(*this));
  // The profile's own height comes first, then the configured default, and 80 only while the
  // framework link is not initialised.
  if (tokens.footerHeight) return static_cast<int>(*tokens.footerHeight);
  if (VelkiraFrameworkLink::isInitialized()) return static_cast<int>(footerSection().defaultHeight);
  return 80;
}

VelkiraFooterInputs VelkiraFooterBar::inputs(double width) const {
  VelkiraFooterInputs in;
  // Measuring takes the "selected" class off for a moment, which a const method cannot do
  // directly; the class is restored, so nothing changes for the caller. "More" serves as the probe
  // because it exists even when there are no items.
  auto* self = const_cast<VelkiraFooterBar*>(this);
  Destination& probe = *self->more_;
  for (const auto& item : items_) {
    in.itemWidths.push_back(VelkiraFooterLayout::itemWidth(probe.measure(item.label)));
  }
  in.moreWidth = VelkiraFooterLayout::itemWidth(probe.measure(moreLabel_));
  in.selectedIndex = selectedIndex_;
  VelkiraScreenMetrics window = VelkiraMediaQuery::of(*this);
  VelkiraDeviceProfileConfig tokens = VelkiraScreenContextX::deviceConfig(window);
  in.maxVisibleItems = tokens.maxVisibleFooterItems;
  in.centred = tokens.centerFooterItems;
  in.availableWidth = width;
  in.windowWidth = window.width;
  in.minItemWidth = minItemWidth_;
  return in;
}

void VelkiraFooterBar::relayout() {
  // Applied without comparing, unlike after a resize: labels, icons or badges may have changed
  // although the computed layout is the same. The width is that of the last allocation.
  apply(VelkiraFooterLayout::compute(inputs(allocatedWidth_)));
}

void VelkiraFooterBar::apply(const VelkiraFooterLayout& layout) {
  layout_ = layout;
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    Destination& d = *destinations_[i];
    const VelkiraSectionItem& item = items_[i];
    bool shown = static_cast<int>(i) < layout.shownItems;
    // The first shownItems destinations are visible: with five items and shownItems 3, items 0 to
    // 2 show and 3 and 4 are behind "More". No destination is highlighted while "More" is, so the
    // bar never marks two places at once.
    bool selected = shown && !layout.moreSelected && layout.selectedDestination == int(i);
    d.set(item.label, selected ? item.selectedIcon : item.icon, item.badgeCount, selected,
          item.label);
    d.set_visible(shown);
  }
  // "More" shows the current section's label while that section is behind it.
  std::string moreText = moreLabel_;
  // The range check matters because setSelectedIndex() takes any value; with -1 or an index past
  // the end "More" keeps its own label.
  if (layout.moreSelected && selectedIndex_ >= 0 && selectedIndex_ < int(items_.size())) {
    moreText = items_[selectedIndex_].label;
  }
  // "More" is given a count of 0, so the counts of the items behind it appear only in the sheet's
  // rows.
  more_->set(moreText, VelkiraIcons::moreHoriz, 0, layout.moreSelected, kMoreTooltip);
  more_->set_visible(layout.overflow);

  const int height = barHeight();
  band_.set_size_request(-1, height);
  if (VelkiraFooterInputs probe = inputs(allocatedWidth_); probe.centred) {
    bar_.get_style_context()->add_class("centred");
    bar_.set_halign(Gtk::ALIGN_CENTER);
    // A centred bar asks for the computed width and sits in the middle of the band.
    bar_.set_size_request(static_cast<int>(layout.barWidth), height);
  } else {
    bar_.get_style_context()->remove_class("centred");
    bar_.set_halign(Gtk::ALIGN_FILL);
    // The -1 clears a width requested while the bar was centred; left in place, it would remain
    // the bar's minimum width and could keep a narrower window from shrinking.
    bar_.set_size_request(-1, height);
  }
}

void VelkiraFooterBar::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // Only the width affects how many items fit. Stopping on an equal width also keeps the
  // allocations caused by apply() from scheduling more work.
  if (allocation.get_width() == allocatedWidth_) return;
  allocatedWidth_ = allocation.get_width();
  // Showing and hiding destinations inside an allocation would re-enter it:
  // the new layout comes right after.
  scope_.defer([this] {
    VelkiraFooterLayout next = VelkiraFooterLayout::compute(inputs(allocatedWidth_));
    // The width is read when the deferred call runs, so it is the latest one. An equal layout is
    // skipped, which spares a resize from setting each button again.
    if (!(next == layout_)) apply(next);
  });
}

std::vector<Gtk::Button*> VelkiraFooterBar::destinations() {
  std::vector<Gtk::Button*> out;
  // Hidden destinations are included, so position i matches item i and "More" comes last. The
  // destination pointers hold until a changed item count rebuilds them.
  for (auto& d : destinations_) out.push_back(d.get());
  out.push_back(more_.get());
  return out;
}

Gtk::Button& VelkiraFooterBar::moreButton() {
  return *more_;
}

void VelkiraFooterBar::closeOverlayDrawer() {
  scope_.container().notifier(velkiraAppShellProvider).closeOverlayDrawer();
}

void VelkiraFooterBar::onDestination(int index) {
  // Comes before the comparison, so tapping the current section still closes an open drawer,
  // though it reports no selection.
  closeOverlayDrawer();
  if (index == selectedIndex_) return;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  if (onSelect_) onSelect_(index);
}

void VelkiraFooterBar::openOverflow() {
  // Without overflow no item is behind "More" and the sheet would have no rows.
  if (!layout_.overflow) return;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  // The task runs on after this call returns, so it takes a token that tells it later whether the
  // footer still exists.
  platform::detach(runOverflow(this, scope_.token()));
}

platform::Task<void> VelkiraFooterBar::runOverflow(VelkiraFooterBar* self,
                                                   VelkiraAliveToken alive) {
  const int first = self->layout_.shownItems;
  const int current = self->selectedIndex_;
  // The rows are copied, as are first and current, so the sheet's contents do not depend on items_
  // or on the footer while it is open.
  std::vector<VelkiraSectionItem> rows(self->items_.begin() + first, self->items_.end());
  auto sheet = VelkiraModal::showBottomSheet<int>(
      *self, [rows, first, current](const VelkiraModalRoute<int>& route) -> Gtk::Widget* {
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        // Lets the sheet grow with its rows; the vertical scrollbar appears only when they need
        // more height than is available.
        scroller->set_propagate_natural_height(true);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        column->set_margin_top(12);
        column->set_margin_bottom(12);
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_text("Más");
        title->set_xalign(0);
        title->set_margin_start(20);
        title->set_margin_end(20);
        title->set_margin_top(8);
        title->set_margin_bottom(8);
        title->get_style_context()->add_class("velkira-more-title");
        column->pack_start(*title, false, false);
        column->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const VelkiraSectionItem& item = rows[i];
          // Rows count from 0 within the sheet, so the offset restores the section index: with
          // first 3, the second row gives 3 + 1 = 4.
          const int index = first + static_cast<int>(i);
          const bool isCurrent = index == current;
          auto* row = Gtk::make_managed<Gtk::Button>();
          row->get_style_context()->add_class("velkira-more-row");
          if (isCurrent) row->get_style_context()->add_class("current");
          row->set_relief(Gtk::RELIEF_NONE);
          auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
          auto* icon =
              Gtk::make_managed<VelkiraIconView>(isCurrent ? item.selectedIcon : item.icon, 24);
          auto* badge = Gtk::make_managed<VelkiraBadge>(icon, VelkiraBadgeSize::small);
          badge->setCount(item.badgeCount);
          badge->set_valign(Gtk::ALIGN_CENTER);
          line->pack_start(*badge, false, false);
          auto* label = Gtk::make_managed<Gtk::Label>();
          label->set_text(item.label);
          label->set_xalign(0);
          label->set_ellipsize(Pango::ELLIPSIZE_END);
          label->get_style_context()->add_class("velkira-more-label");
          line->pack_start(*label, true, true);
          if (isCurrent) {
            line->pack_start(*Gtk::make_managed<VelkiraIconView>(VelkiraIcons::checkCircle, 20),
                             false, false);
          }
          row->add(*line);
          VelkiraAccessible::setName(*row, item.label);
          // The handler holds its own copy of the route and hands the section index back through
          // it, which becomes the value awaited below.
          row->signal_clicked().connect([route, index] { route.pop(index); });
          column->pack_start(*row, false, false);
        }
        column->show_all();
        scroller->add(*column);
        return scroller;
      });
  // From here on self may dangle, so the token is tested before any member is read. A sheet closed
  // without a choice yields no value and ends the task too.
  std::optional<int> picked = co_await sheet;
  // The sheet is closed; the footer may be gone with its window.
  if (alive.expired() || !picked) co_return;
  self->closeOverlayDrawer();
  // Compared with the selection as it is now, not with the one saved when the sheet opened, since
  // it may have changed meanwhile.
  if (*picked == self->selectedIndex_) co_return;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  if (self->onSelect_) self->onSelect_(*picked);
}
