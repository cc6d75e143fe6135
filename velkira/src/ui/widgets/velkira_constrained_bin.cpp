#include "velkira/src/ui/widgets/velkira_constrained_bin.h"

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
  if (!maxHeight_) return;
  minimum = std::min(minimum, *maxHeight_);
  natural = std::min(natural, *maxHeight_);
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
  if (maxHeight_ && a.get_height() > *maxHeight_) {
    a.set_y(a.get_y() + a.get_height() - *maxHeight_);
    a.set_height(*maxHeight_);
  }
  child->size_allocate(a);
}
