#include "velkira/src/ui/workspace/velkira_overflow_container.h"

#include "velkira/src/ui/layout/velkira_px.h"

#include <gtkmm/viewport.h>

#include <cmath>

namespace {

bool scrolling(VelkiraOverflowBehavior b) {
  return b == VelkiraOverflowBehavior::scrollVertical ||
         b == VelkiraOverflowBehavior::scrollHorizontal || b == VelkiraOverflowBehavior::scrollBoth;
}

bool scaling(VelkiraOverflowBehavior b) {
  return b == VelkiraOverflowBehavior::scaleToFit ||
         b == VelkiraOverflowBehavior::scaleDownOrScroll;
}

using velkira_ui::px;

}  // namespace

VelkiraOverflowContainer::VelkiraOverflowContainer(Gtk::Widget& child,
                                                   VelkiraOverflowBehavior behavior,
                                                   std::optional<VelkiraDesignSize> designSize)
    : child_(&child), behavior_(behavior), design_(designSize) {
  set_has_window(false);
  get_style_context()->add_class("velkira-overflow");
  if (Gtk::Container* parent = child.get_parent()) parent->remove(child);
  if (scrolling(behavior_)) {
    scroller_ = std::make_unique<Gtk::ScrolledWindow>();
    scroller_->set_policy(
        behavior_ == VelkiraOverflowBehavior::scrollVertical ? Gtk::POLICY_NEVER
                                                             : Gtk::POLICY_AUTOMATIC,
        behavior_ == VelkiraOverflowBehavior::scrollHorizontal ? Gtk::POLICY_NEVER
                                                               : Gtk::POLICY_AUTOMATIC);
    scroller_->add(child);
    scroller_->set_parent(*this);
    scroller_->show();
  } else {
    child.set_parent(*this);
  }
  child.show();
}

VelkiraOverflowContainer::~VelkiraOverflowContainer() {
  releaseChild();
  if (scroller_) scroller_->unparent();
}

void VelkiraOverflowContainer::releaseChild() {
  if (!child_) return;
  Gtk::Widget* child = child_;
  child_ = nullptr;
  if (Gtk::Container* parent = child->get_parent()) {
    if (parent == this) {
      child->unparent();
    } else {
      // A scroll view wraps non-scrollable children in a viewport of its own.
      if (auto* viewport = dynamic_cast<Gtk::Viewport*>(parent)) {
        viewport->remove();
      } else {
        parent->remove(*child);
      }
    }
  }
  queue_resize();
}

Gtk::Widget* VelkiraOverflowContainer::direct() const {
  if (scroller_) return scroller_.get();
  return child_ && child_->get_parent() == this ? child_ : nullptr;
}

void VelkiraOverflowContainer::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  if (Gtk::Widget* w = direct()) callback(w->gobj(), data);
}

void VelkiraOverflowContainer::on_add(Gtk::Widget*) {}

void VelkiraOverflowContainer::on_remove(Gtk::Widget* child) {
  if (!child) return;
  if (child == child_) child_ = nullptr;
  child->unparent();
  queue_resize();
}

GType VelkiraOverflowContainer::child_type_vfunc() const {
  return G_TYPE_NONE;
}

void VelkiraOverflowContainer::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  Gtk::Widget* w = direct();
  if (!w) return;
  w->get_preferred_width(minimum, natural);
  if (scaling(behavior_)) {
    // Scaled content fits any width it gets.
    if (design_) natural = px(design_->width);
    minimum = 0;
  } else if (scroller_) {
    minimum = 0;
  }
}

void VelkiraOverflowContainer::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
  Gtk::Widget* w = direct();
  if (!w) return;
  w->get_preferred_height(minimum, natural);
  if (scaling(behavior_)) {
    if (design_) natural = px(design_->height);
    minimum = 0;
  } else if (scroller_) {
    minimum = 0;
  }
}

void VelkiraOverflowContainer::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                                    int& natural) const {
  Gtk::Widget* w = direct();
  if (!w || scaling(behavior_) || scroller_) {
    get_preferred_height_vfunc(minimum, natural);
    return;
  }
  w->get_preferred_height_for_width(width, minimum, natural);
}

void VelkiraOverflowContainer::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  Gtk::Widget* w = direct();
  if (!w) return;
  const double bw = allocation.get_width();
  const double bh = allocation.get_height();
  if (!scaling(behavior_)) {
    fit_ = VelkiraOverflowFit::compute(behavior_, bw, bh, design_, {bw, bh});
    w->size_allocate(allocation);
    return;
  }
  int mw = 0, nw = 0, mh = 0, nh = 0;
  w->get_preferred_width(mw, nw);
  w->get_preferred_height_for_width(nw, mh, nh);
  fit_ = VelkiraOverflowFit::compute(behavior_, bw, bh, design_, {double(nw), double(nh)});
  if (auto* scalable = dynamic_cast<VelkiraScalable*>(w); scalable && fit_.scale != appliedScale_) {
    appliedScale_ = fit_.scale;
    scalable->setContentScale(fit_.scale);
  }
  Gtk::Allocation a(allocation.get_x() + px(fit_.x), allocation.get_y() + px(fit_.y),
                    px(fit_.width()), px(fit_.height()));
  w->size_allocate(a);
}
