#include "velkira/src/ui/widgets/velkira_wrap_box.h"

#include <algorithm>

VelkiraWrapBox::VelkiraWrapBox(int spacing, int lineSpacing, LineAlign align)
    : spacing_(spacing), lineSpacing_(lineSpacing), align_(align) {
  set_has_window(false);
  set_redraw_on_allocate(false);
  get_style_context()->add_class("velkira-wrap-box");
}

VelkiraWrapBox::~VelkiraWrapBox() {
  for (Gtk::Widget* child : std::vector<Gtk::Widget*>(children_)) child->unparent();
  children_.clear();
}

Gtk::SizeRequestMode VelkiraWrapBox::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void VelkiraWrapBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  int shown = 0;
  for (Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int min = 0, nat = 0;
    child->get_preferred_width(min, nat);
    minimum = std::max(minimum, min);
    natural += nat + (shown++ > 0 ? spacing_ : 0);
  }
}

std::vector<VelkiraWrapBox::Placed> VelkiraWrapBox::layout(int width,
                                                           std::vector<int>& lineHeights) const {
  std::vector<Placed> placed;
  lineHeights.clear();
  int x = 0;
  for (Gtk::Widget* child : children_) {
    if (!child->get_visible()) continue;
    int min = 0, nat = 0;
    child->get_preferred_width(min, nat);
    // A control wider than the whole width gets the width (but never less
    // than it needs).
    const int w = std::max(min, std::min(nat, width));
    if (lineHeights.empty() || (x > 0 && x + spacing_ + w > width)) {
      lineHeights.push_back(0);
      x = 0;
    } else if (x > 0) {
      x += spacing_;
    }
    int hMin = 0, hNat = 0;
    child->get_preferred_height_for_width(w, hMin, hNat);
    placed.push_back({child, w, hNat, static_cast<int>(lineHeights.size()) - 1});
    lineHeights.back() = std::max(lineHeights.back(), hNat);
    x += w;
  }
  return placed;
}

void VelkiraWrapBox::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                         int& natural) const {
  std::vector<int> lineHeights;
  layout(width, lineHeights);
  int total = 0;
  for (std::size_t i = 0; i < lineHeights.size(); ++i) {
    total += lineHeights[i] + (i > 0 ? lineSpacing_ : 0);
  }
  minimum = natural = total;
}

void VelkiraWrapBox::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int min = 0, nat = 0;
  get_preferred_width_vfunc(min, nat);
  get_preferred_height_for_width_vfunc(min, minimum, natural);
}

void VelkiraWrapBox::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void VelkiraWrapBox::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  std::vector<int> lineHeights;
  const std::vector<Placed> placed = layout(allocation.get_width(), lineHeights);
  lines_ = static_cast<int>(lineHeights.size());
  std::vector<int> lineWidths(lineHeights.size(), 0);
  std::vector<int> countInLine(lineHeights.size(), 0);
  for (const Placed& p : placed) {
    lineWidths[p.line] += p.width + (countInLine[p.line]++ > 0 ? spacing_ : 0);
  }
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  std::vector<int> lineTops(lineHeights.size(), 0);
  for (std::size_t i = 1; i < lineHeights.size(); ++i) {
    lineTops[i] = lineTops[i - 1] + lineHeights[i - 1] + lineSpacing_;
  }
  std::vector<int> cursor(lineHeights.size(), 0);
  for (const Placed& p : placed) {
    // Aligned to the end of the line, the free space comes first.
    const int free = align_ == LineAlign::end
                         ? std::max(0, allocation.get_width() - lineWidths[p.line])
                         : 0;
    int x = free + cursor[p.line];
    if (rtl) x = allocation.get_width() - x - p.width;
    cursor[p.line] += p.width + spacing_;
    Gtk::Allocation a(allocation.get_x() + x,
                      allocation.get_y() + lineTops[p.line] + (lineHeights[p.line] - p.height) / 2,
                      p.width, p.height);
    p.widget->size_allocate(a);
  }
}

void VelkiraWrapBox::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  for (Gtk::Widget* child : std::vector<Gtk::Widget*>(children_)) callback(child->gobj(), data);
}

void VelkiraWrapBox::on_add(Gtk::Widget* child) {
  if (!child) return;
  children_.push_back(child);
  child->set_parent(*this);
  queue_resize();
}

void VelkiraWrapBox::on_remove(Gtk::Widget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  const bool visible = child->get_visible();
  children_.erase(it);
  child->unparent();
  if (visible) queue_resize();
}

GType VelkiraWrapBox::child_type_vfunc() const {
  return Gtk::Widget::get_type();
}
