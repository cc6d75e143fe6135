#include "velkira/src/ui/widgets/velkira_constrained_bin.h"

#include <gtkmm/window.h>

#include <algorithm>

VelkiraConstrainedBin::VelkiraConstrainedBin() {
  set_has_window(false);
}

void VelkiraConstrainedBin::setMaxWidth(std::optional<int> width) {
  if (width == maxWidth_) return;
  maxWidth_ = width;
  queue_resize();
}

void VelkiraConstrainedBin::setMaxHeight(std::optional<int> height) {
  if (height == maxHeight_) return;
  maxHeight_ = height;
  queue_resize();
}

void VelkiraConstrainedBin::setMaxHeightFraction(std::optional<double> fraction) {
  if (fraction == maxHeightFraction_) return;
  maxHeightFraction_ = fraction;
  queue_resize();
}

std::optional<int> VelkiraConstrainedBin::maxHeight() const {
  std::optional<int> cap = maxHeight_;
  if (maxHeightFraction_) {
    const Gtk::Window* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    if (window && window->get_is_toplevel()) {
      int w = 0, h = 0;
      window->get_size(w, h);
      int byWindow = static_cast<int>(h * *maxHeightFraction_);
      cap = cap ? std::min(*cap, byWindow) : byWindow;
    }
  }
  return cap;
}

void VelkiraConstrainedBin::setMinWidth(int width) {
  if (width == minWidth_) return;
  minWidth_ = width;
  queue_resize();
}

Gtk::SizeRequestMode VelkiraConstrainedBin::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void VelkiraConstrainedBin::clampWidth(int& minimum, int& natural) const {
  natural = std::max(natural, minWidth_);
  minimum = std::max(minimum, minWidth_);
  if (maxWidth_) {
    natural = std::min(natural, std::max(*maxWidth_, minimum));
  }
}

void VelkiraConstrainedBin::clampHeight(int& minimum, int& natural) const {
  std::optional<int> cap = maxHeight();
  if (!cap) return;
  minimum = std::min(minimum, *cap);
  natural = std::min(natural, *cap);
}

void VelkiraConstrainedBin::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
    child->get_preferred_width(minimum, natural);
  }
  clampWidth(minimum, natural);
}

void VelkiraConstrainedBin::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int minW = 0, natW = 0;
  get_preferred_width_vfunc(minW, natW);
  get_preferred_height_for_width_vfunc(natW, minimum, natural);
}

void VelkiraConstrainedBin::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                                 int& natural) const {
  minimum = natural = 0;
  if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
    if (maxWidth_) width = std::min(width, std::max(*maxWidth_, minWidth_));
    child->get_preferred_height_for_width(width, minimum, natural);
  }
  clampHeight(minimum, natural);
}

void VelkiraConstrainedBin::get_preferred_width_for_height_vfunc(int, int& minimum,
                                                                 int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void VelkiraConstrainedBin::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  Gtk::Widget* child = get_child();
  if (!child || !child->get_visible()) return;
  Gtk::Allocation a = allocation;
  if (maxWidth_ && a.get_width() > std::max(*maxWidth_, minWidth_)) {
    int w = std::max(*maxWidth_, minWidth_);
    a.set_x(a.get_x() + (a.get_width() - w) / 2);
    a.set_width(w);
  }
  if (std::optional<int> cap = maxHeight(); cap && a.get_height() > *cap) {
    a.set_y(a.get_y() + a.get_height() - *cap);
    a.set_height(*cap);
  }
  child->size_allocate(a);
}
