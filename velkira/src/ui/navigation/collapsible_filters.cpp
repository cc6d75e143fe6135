/*
 * Lays out a search field, filters and an optional extra widget in one of three ways: folding for
 * phones and tablets, one row when wide, stacked when narrow. arrange chooses the layout and moves
 * the widgets; it runs at construction, on a hierarchy change and, outside the touch layout, when
 * the width crosses the breakpoint. toggle only folds or unfolds the block. The search, filters
 * and extra belong to the caller and must outlive this object, because its destructor still takes
 * them out of their containers.
 */
#include "velkira/src/ui/navigation/collapsible_filters.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <string>

#include "velkira/src/ui/layout/velkira_media_query.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"
#include "velkira/src/ui/navigation/velkira_navigation_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

CollapsibleFilters::CollapsibleFilters(Gtk::Widget& searchField, Gtk::Widget* extra,
                                       std::vector<Gtk::Widget*> filters, int activeCount)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      search_(searchField),
      extra_(extra),
      filters_(std::move(filters)),
      activeCount_(activeCount),
      topRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      toggleIcon_(VelkiraNavigationIcons::filterList, 22),
      badge_(&toggle_, VelkiraBadgeSize::small),
      filterFlow_(8, 8),
      filterRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      blockBox_(Gtk::ORIENTATION_VERTICAL, 0),
      searchSlot_(Gtk::ORIENTATION_VERTICAL, 0),
      extraSlot_(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("velkira-collapsible-filters");
  toggle_.get_style_context()->add_class("velkira-icon-button");
  toggle_.set_relief(Gtk::RELIEF_NONE);
  toggle_.add(toggleIcon_);
  toggle_.set_size_request(40, 40);
  toggle_.signal_clicked().connect([this] { toggle(); });
  badge_.set_valign(Gtk::ALIGN_CENTER);
  filterFlow_.set_valign(Gtk::ALIGN_CENTER);
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer_.set_transition_duration(kAnimationMs);
  revealer_.add(blockBox_);
  topRow_.set_margin_start(16);
  topRow_.set_margin_end(16);
  topRow_.set_margin_top(8);
  pack_start(topRow_, false, false);
  pack_start(revealer_, false, false);
  // A first layout from what is known so far; mounting runs arrange again with the window's
  // metrics.
  arrange();
}

CollapsibleFilters::~CollapsibleFilters() {
  focusOnMap_.disconnect();
  // Dropped so that a re-arrangement still queued in the idle loop finds it expired and does
  // nothing.
  alive_.reset();
  detach(search_);
  if (extra_) detach(*extra_);
  for (Gtk::Widget* f : filters_) detach(*f);
}

// Asks the widget for its actual parent, so it works whichever container currently holds it.
void CollapsibleFilters::detach(Gtk::Widget& w) {
  Gtk::Container* parent = w.get_parent();
  if (!parent) return;
  parent->remove(w);
}

void CollapsibleFilters::setActiveCount(int count) {
  activeCount_ = count;
  syncToggle();
}

void CollapsibleFilters::toggle() {
  expanded_ = !expanded_;
  // Outside the touch layout the block stays revealed whatever expanded_ says.
  revealer_.set_reveal_child(!collapsible_ || expanded_);
  syncToggle();
  if (!collapsible_) return;
  // Opened, the search takes the keyboard: what the operator types next is
  // the search. Folded with the focus inside, the toggle takes it back, so
  // that the focus is never left in a block out of sight.
  focusOnMap_.disconnect();
  // The earlier wait has been dropped by now, so repeated toggling leaves at most one handler
  // waiting for the search to be mapped.
  if (expanded_) {
    // The unfolding block shows its child from its first frame on.
    if (!search_.child_focus(Gtk::DIR_TAB_FORWARD)) {
      // The search could not take the focus yet, so the attempt is repeated when it is mapped. The
      // handler disconnects itself, or each later mapping would pull the focus again.
      focusOnMap_ = search_.signal_map().connect([this] {
        focusOnMap_.disconnect();
        // The block may have been folded again in the meantime.
        if (expanded_) search_.child_focus(Gtk::DIR_TAB_FORWARD);
      });
    }
  } else if (focusInside()) {
    toggle_.grab_focus();
  }
}

bool CollapsibleFilters::focusInside() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  // Asks whether the focused widget lies inside the revealer, not the other way round.
  return focus && focus->is_ancestor(revealer_);
}

void CollapsibleFilters::syncToggle() {
  toggleIcon_.setIcon(expanded_ ? VelkiraNavigationIcons::filterListOff
                                : VelkiraNavigationIcons::filterList);
  VelkiraAccessible::setTooltipAndName(toggle_, expanded_ ? kCollapseTooltip : kExpandTooltip);
  // The flag is true only while folded with at least one active filter: a count of 3 sets it when
  // folded and clears it when open.
  badge_.setLabel(std::to_string(activeCount_), !expanded_ && activeCount_ >= 1);
}

void CollapsibleFilters::arrange() {
  VelkiraScreenMetrics m = VelkiraMediaQuery::of(*this);
  const bool touch = VelkiraScreenContextX::isPhone(m) || VelkiraScreenContextX::isTablet(m);
  // GTK reports a width of 1 before the first layout, so the window's width stands in until then.
  const int width = get_allocated_width() > 1 ? get_allocated_width() : static_cast<int>(m.width);
  const bool wide = !touch && width >= kWideBreakpoint;
  // Moving widgets between containers is costly and can lose the focus, so an unchanged layout is
  // left alone. Clearing arranged_ forces a pass.
  if (arranged_ && touch == collapsible_ && wide == wide_) return;
  arranged_ = true;
  collapsible_ = touch;
  wide_ = wide;

  // A GTK widget can have only one parent, so everything is taken out before anything is packed.
  // The caller's widgets go first, then the loops empty the containers of what remains, such as
  // the badge and the slots.
  detach(search_);
  if (extra_) detach(*extra_);
  for (Gtk::Widget* f : filters_) detach(*f);
  for (Gtk::Widget* c : filterFlow_.get_children()) filterFlow_.remove(*c);
  for (Gtk::Widget* c : topRow_.get_children()) topRow_.remove(*c);
  for (Gtk::Widget* c : blockBox_.get_children()) blockBox_.remove(*c);
  for (Gtk::Widget* c : searchSlot_.get_children()) searchSlot_.remove(*c);

  // Adds the filters in the caller's order and sets all three margins, so none carry over from the
  // previous layout.
  auto flowFilters = [this](int start, int end, int top) {
    for (Gtk::Widget* f : filters_) {
      filterFlow_.add(*f);
      f->set_valign(Gtk::ALIGN_CENTER);
      f->show();
    }
    filterFlow_.set_margin_start(start);
    filterFlow_.set_margin_end(end);
    filterFlow_.set_margin_top(top);
  };
  // The slot carries the margins that differ between layouts, leaving the search widget's own
  // margins alone.
  searchSlot_.pack_start(search_, true, true);
  search_.show();
  // Touch: the toggle and the filters stay in the top row, in view even when folded; the search
  // and the extra fold away.
  if (collapsible_) {
    topRow_.pack_start(badge_, false, false);
    flowFilters(0, 0, 0);
    filterFlow_.set_hexpand(true);
    topRow_.pack_start(filterFlow_, true, true);
    searchSlot_.set_margin_start(16);
    searchSlot_.set_margin_end(16);
    searchSlot_.set_margin_top(8);
    blockBox_.pack_start(searchSlot_, false, false);
    badge_.show_all();
    syncToggle();
  } else if (wide_) {
    // Back to zero, since the slot may still have the margins of another layout.
    searchSlot_.set_margin_start(0);
    searchSlot_.set_margin_end(0);
    searchSlot_.set_margin_top(0);
    searchSlot_.set_hexpand(true);
    topRow_.pack_start(searchSlot_, true, true);
    if (!filters_.empty()) {
      flowFilters(0, 0, 0);
      filterFlow_.set_hexpand(false);
      topRow_.pack_start(filterFlow_, false, false);
    }
  } else {
    // Narrow: the search and the filters stack in the block, which stays revealed.
    searchSlot_.set_margin_start(16);
    searchSlot_.set_margin_end(16);
    searchSlot_.set_margin_top(8);
    blockBox_.pack_start(searchSlot_, false, false);
    if (!filters_.empty()) {
      flowFilters(16, 16, 8);
      filterFlow_.set_hexpand(true);
      blockBox_.pack_start(filterFlow_, false, false);
    }
  }
  // In each layout the extra comes last in the block, thus below the top row.
  if (extra_) {
    blockBox_.pack_start(*extra_, false, false);
    extra_->show();
  }
  topRow_.set_visible(!topRow_.get_children().empty());
  revealer_.set_reveal_child(!collapsible_ || expanded_);
  topRow_.show();
  searchSlot_.show();
  filterFlow_.show_all();
  blockBox_.show();
  revealer_.show();
}

void CollapsibleFilters::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  // Width plays no part in the touch layout.
  if (collapsible_) return;
  const bool wide = allocation.get_width() >= kWideBreakpoint;
  if (wide == wide_) return;
  // Re-arranged after this layout, not in the middle of it.
  std::weak_ptr<int> alive = alive_;
  Glib::signal_idle().connect_once(
      [this, alive] {
        // The idle call may run after destruction; the weak pointer is checked before this is
        // used.
        if (!alive.expired()) arrange();
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void CollapsibleFilters::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  // A new mount starts folded: the search opened on an earlier visit does
  // not come back open with the screen.
  Gtk::Container* top = get_toplevel();
  const bool inWindow = top && top->get_is_toplevel();
  // Moving within the same window keeps the block as the user left it.
  if (inWindow && previousToplevel != top) expanded_ = false;
  // Without this, arrange could return early and leave the revealer open after expanded_ was
  // cleared.
  arranged_ = false;
  arrange();
}
