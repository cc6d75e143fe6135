#include "velkira/src/ui/navigation/velkira_stack_entry_view.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDurationUs = 200'000;
constexpr double kSlide = 0.08;

double easeOutCubic(double t) {
  double u = 1 - t;
  return 1 - u * u * u;
}

bool animationsEnabled() {
  auto settings = Gtk::Settings::get_default();
  return settings && settings->property_gtk_enable_animations().get_value();
}

}  // namespace

VelkiraStackEntryView::VelkiraStackEntryView(const VelkiraStackEntry& entry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), key_(entry.key) {
  get_style_context()->add_class("velkira-stack-entry");
  adopt(entry);
}

VelkiraStackEntryView::~VelkiraStackEntryView() {
  if (tick_) remove_tick_callback(tick_);
  release();
}

VelkiraStackEntryView* VelkiraStackEntryView::of(const Gtk::Widget& widget) {
  for (const Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    if (auto* v = dynamic_cast<const VelkiraStackEntryView*>(w)) {
      return const_cast<VelkiraStackEntryView*>(v);
    }
  }
  return nullptr;
}

void VelkiraStackEntryView::adopt(const VelkiraStackEntry& entry) {
  if (fit_ && fit_->holds() && screen_ == entry.screen && behavior_ == entry.overflowBehavior) {
    owner_ = entry.owner;
    return;
  }
  release();
  screen_ = entry.screen;
  owner_ = entry.owner;
  behavior_ = entry.overflowBehavior;
  if (!screen_) return;
  fit_ = std::make_unique<VelkiraOverflowContainer>(*screen_, behavior_);
  fit_->set_hexpand(true);
  fit_->set_vexpand(true);
  pack_start(*fit_, true, true);
  fit_->show();
}

void VelkiraStackEntryView::release() {
  if (!fit_) return;
  fit_->releaseChild();
  remove(*fit_);
  fit_.reset();
}

void VelkiraStackEntryView::setPlace(bool isTop, int depth, bool animate) {
  const bool becameTop = isTop && !isTop_;
  isTop_ = isTop;
  depth_ = depth;
  if (becameTop && animate && animationsEnabled()) {
    startAnimation();
  } else if (becameTop || !isTop) {
    if (tick_) remove_tick_callback(tick_);
    tick_ = 0;
    progress_ = 1;
    applyProgress();
  }
}

void VelkiraStackEntryView::startAnimation() {
  progress_ = 0;
  startUs_ = 0;
  applyProgress();
  if (tick_) return;
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    gint64 now = clock->get_frame_time();
    if (startUs_ == 0) startUs_ = now;
    progress_ = std::clamp((now - startUs_) / kDurationUs, 0.0, 1.0);
    applyProgress();
    if (progress_ >= 1) {
      tick_ = 0;
      return false;
    }
    return true;
  });
}

void VelkiraStackEntryView::applyProgress() {
  double e = easeOutCubic(progress_);
  set_opacity(e);
  int shift = static_cast<int>(std::lround(kSlide * get_allocated_width() * (1 - e)));
  set_margin_start(std::max(0, shift));
}
