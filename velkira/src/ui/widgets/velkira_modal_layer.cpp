#include "velkira/src/ui/widgets/velkira_modal_layer.h"

#include <glibmm/main.h>

#include "velkira/src/ui/widgets/velkira_constrained_bin.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

VelkiraModalLayer::VelkiraModalLayer(Kind kind, Gtk::Widget& surface)
    : kind_(kind), surface_(surface) {
  get_style_context()->add_class("velkira-modal-barrier");
  get_style_context()->add_class(kind == Kind::dialog ? "dialog" : "bottom-sheet");
  set_visible_window(true);
  set_above_child(false);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  add(surface_);
  surface_.show();
}

VelkiraModalLayer::~VelkiraModalLayer() = default;

VelkiraModalLayer* VelkiraModalLayer::of(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* layer = dynamic_cast<VelkiraModalLayer*>(w)) return layer;
  }
  return nullptr;
}

bool VelkiraModalLayer::onBarrier(double x, double y) const {
  // The layer has a window of its own: the event and the surface's allocation
  // are both relative to it.
  Gtk::Allocation s = surface_.get_allocation();
  double sx = s.get_x();
  double sy = s.get_y();
  return x < sx || y < sy || x >= sx + s.get_width() || y >= sy + s.get_height();
}

bool VelkiraModalLayer::on_button_press_event(GdkEventButton* event) {
  // Presses on the surface that nothing inside took stop here as well: the
  // content behind a modal layer never receives them.
  pressedOnBarrier_ =
      event->button == 1 && event->window == get_window()->gobj() && onBarrier(event->x, event->y);
  return true;
}

bool VelkiraModalLayer::on_button_release_event(GdkEventButton* event) {
  bool tap = pressedOnBarrier_ && event->button == 1 && event->window == get_window()->gobj() &&
             onBarrier(event->x, event->y);
  pressedOnBarrier_ = false;
  if (tap) dismiss();
  return true;
}

void VelkiraModalLayer::markClosed() {
  if (closed_) return;
  closed_ = true;
  if (auto fn = std::move(onClosed_)) fn();
}

void VelkiraModalLayer::dismiss() {
  if (closed_) return;
  if (auto* host = VelkiraLayerHost::of(*this)) {
    host->closeLayer(*this);
  } else {
    markClosed();
  }
}

void VelkiraModalLayer::followWindowHeight(VelkiraConstrainedBin& box) {
  capped_ = &box;
}

void VelkiraModalLayer::on_size_allocate(Gtk::Allocation& allocation) {
  if (capped_ && lastHeight_ >= 0 && allocation.get_height() != lastHeight_) {
    // A measure cached under the old height is redone on the next layout.
    Glib::signal_idle().connect_once(sigc::mem_fun(*capped_, &Gtk::Widget::queue_resize));
  }
  lastHeight_ = allocation.get_height();
  Gtk::EventBox::on_size_allocate(allocation);
}
