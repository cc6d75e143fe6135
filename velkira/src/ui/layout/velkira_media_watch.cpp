/*
 * Follows the owner from window to window, compares the metrics after each window allocation and
 * reports a difference from an idle handler. The handlers capture this, so the destructor must cut
 * all three connections.
 */
#include "velkira/src/ui/layout/velkira_media_watch.h"

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "velkira/src/ui/layout/velkira_media_query.h"

namespace {

bool sameMetrics(const VelkiraScreenMetrics& a, const VelkiraScreenMetrics& b) {
  return a.width == b.width && a.height == b.height && a.devicePixelRatio == b.devicePixelRatio;
}

}  // namespace

VelkiraMediaWatch::VelkiraMediaWatch(Gtk::Widget& owner, std::function<void()> onChange)
    : owner_(owner), onChange_(std::move(onChange)) {
  hierarchy_ = owner_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { attach(); });
  attach();
}

VelkiraMediaWatch::~VelkiraMediaWatch() {
  hierarchy_.disconnect();
  window_.disconnect();
  pending_.disconnect();
}

void VelkiraMediaWatch::attach() {
  // Cut first, so a window the owner has left no longer reports.
  window_.disconnect();
  Gtk::Container* top = owner_.get_toplevel();
  auto* window = top && top->get_is_toplevel() ? dynamic_cast<Gtk::Window*>(top) : nullptr;
  if (!window) return;
  // The baseline for later comparisons; without it, entering a window would count as a change.
  last_ = VelkiraMediaQuery::of(owner_);
  // After the window's own handler: its size and its children's are known.
  window_ = window->signal_size_allocate().connect(
      [this](Gtk::Allocation&) { windowAllocated(); }, true);
}

void VelkiraMediaWatch::windowAllocated() {
  const VelkiraScreenMetrics now = VelkiraMediaQuery::of(owner_);
  if (sameMetrics(now, last_)) return;
  last_ = now;
  // Widgets shown or hidden inside an allocation would re-enter it.
  pending_.disconnect();
  // Replacing the waiting call merges changes that come before it runs. Returning false makes it
  // run once.
  pending_ = Glib::signal_idle().connect(
      [this] {
        onChange_();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}
