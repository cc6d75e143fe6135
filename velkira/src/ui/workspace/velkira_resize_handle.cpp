/*
 * Turns pointer gestures and keys into callbacks and paints the bar; it holds no ratio and moves
 * nothing itself. The gesture signals go through the public drag and press methods, so a synthetic
 * drag takes the same path as a real one. Hover, drag and focus are three separate flags joined by
 * active(), and a change to one of them queues a redraw. The owner gives the bar its place and
 * answers the callbacks.
 */
#include "velkira/src/ui/workspace/velkira_resize_handle.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

VelkiraResizeHandle::VelkiraResizeHandle(VelkiraSplitAxis axis, double gripThickness,
                                         double hitExtent)
    : axis_(axis), grip_(gripThickness), hitExtent_(hitExtent) {
  get_style_context()->add_class("velkira-resize-handle");
  set_can_focus(true);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK |
             Gdk::FOCUS_CHANGE_MASK);
  VelkiraAccessible::setTooltipAndName(*this, kTooltip);

  drag_ = Gtk::GestureDrag::create(*this);
  drag_->signal_drag_begin().connect([this](double, double) { dragBegin(); });
  drag_->signal_drag_update().connect([this](double x, double y) { dragUpdate(x, y); });
  drag_->signal_drag_end().connect([this](double, double) { dragEnd(); });
  press_ = Gtk::GestureMultiPress::create(*this);
  press_->signal_pressed().connect([this](int n, double, double) {
    // Exactly the second press resets: the count goes on rising in a quick series, so a third
    // press does not reset again.
    if (n == 2) doublePress();
  });
}

VelkiraResizeHandle::~VelkiraResizeHandle() = default;

void VelkiraResizeHandle::setAxis(VelkiraSplitAxis axis) {
  if (axis == axis_) return;
  axis_ = axis;
  // The cursor and the size request both depend on the axis, so both are renewed.
  applyCursor();
  queue_resize();
}

void VelkiraResizeHandle::setGripThickness(double thickness) {
  if (thickness == grip_) return;
  grip_ = thickness;
  // The grip is only painted inside the allocation, so a redraw is enough; the hit extent below is
  // part of the size request and needs a new layout.
  queue_draw();
}

void VelkiraResizeHandle::setHitExtent(double extent) {
  if (extent == hitExtent_) return;
  hitExtent_ = extent;
  queue_resize();
}

void VelkiraResizeHandle::dragBegin() {
  dragging_ = true;
  lastOffset_ = 0;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  queue_draw();
}

void VelkiraResizeHandle::dragUpdate(double offsetX, double offsetY) {
  // The gesture reports the whole offset since the press, while onDrag expects the movement since
  // the last call. Offsets of 5, 12 and 9 are passed on as 5, 7 and -3. Movement across the axis
  // gives 0 and is dropped.
  double offset = axis_ == VelkiraSplitAxis::horizontal ? offsetX : offsetY;
  double d = offset - lastOffset_;
  lastOffset_ = offset;
  if (d != 0 && onDrag) onDrag(d);
}

void VelkiraResizeHandle::dragEnd() {
  // The state is cleared before the callback, so onDragEnd already sees dragging() as false.
  dragging_ = false;
  lastOffset_ = 0;
  queue_draw();
  if (onDragEnd) onDragEnd();
}

void VelkiraResizeHandle::doublePress() {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  if (onReset) onReset();
}

bool VelkiraResizeHandle::on_key_press_event(GdkEventKey* event) {
  double step = 0;
  switch (event->keyval) {
    // Both arrow pairs work on either axis; the sign alone tells the direction.
    case GDK_KEY_Left:
    case GDK_KEY_Up:
      step = -kKeyStep;
      break;
    case GDK_KEY_Right:
    case GDK_KEY_Down:
      step = kKeyStep;
      break;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_space:
      VelkiraHapticX::trigger(VelkiraHaptic::selection);
      if (onReset) onReset();
      return true;
    default:
      // Other keys go to the base class, so Tab can still move the focus. The handled keys are
      // consumed even when their callback is absent.
      return Gtk::DrawingArea::on_key_press_event(event);
  }
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  if (onStep) onStep(step);
  return true;
}

bool VelkiraResizeHandle::on_enter_notify_event(GdkEventCrossing* event) {
  hovered_ = true;
  queue_draw();
  return Gtk::DrawingArea::on_enter_notify_event(event);
}

bool VelkiraResizeHandle::on_leave_notify_event(GdkEventCrossing* event) {
  hovered_ = false;
  queue_draw();
  return Gtk::DrawingArea::on_leave_notify_event(event);
}

bool VelkiraResizeHandle::on_focus_in_event(GdkEventFocus* event) {
  focused_ = true;
  queue_draw();
  return Gtk::DrawingArea::on_focus_in_event(event);
}

bool VelkiraResizeHandle::on_focus_out_event(GdkEventFocus* event) {
  focused_ = false;
  queue_draw();
  return Gtk::DrawingArea::on_focus_out_event(event);
}

void VelkiraResizeHandle::on_realize() {
  // The base class creates the window, so the cursor can be set only after it. An axis set earlier
  // finds no window in applyCursor and gets its cursor here.
  Gtk::DrawingArea::on_realize();
  applyCursor();
}

void VelkiraResizeHandle::applyCursor() {
  auto window = get_window();
  if (!window) return;
  auto cursor = Gdk::Cursor::create(
      get_display(), axis_ == VelkiraSplitAxis::horizontal ? "col-resize" : "row-resize");
  window->set_cursor(cursor);
}

void VelkiraResizeHandle::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int extent = static_cast<int>(std::lround(hitExtent_));
  // The hit extent is asked for across the bar only; along it the request is 0, because the length
  // comes from the container's allocation.
  minimum = natural = axis_ == VelkiraSplitAxis::horizontal ? extent : 0;
}

void VelkiraResizeHandle::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int extent = static_cast<int>(std::lround(hitExtent_));
  minimum = natural = axis_ == VelkiraSplitAxis::vertical ? extent : 0;
}

bool VelkiraResizeHandle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  const bool horizontal = axis_ == VelkiraSplitAxis::horizontal;
  const double thick = active() ? grip_ + 2 : grip_;
  // The bar ends 4 pixels short of each end, and a very short handle gives 0 instead of a negative
  // length.
  const double along = std::max(0.0, (horizontal ? h : w) - 8);
  Gdk::RGBA color;
  auto ctx = get_style_context();
  // The colours come from the stylesheet: the bar's colour and, while
  // active, the highlight.
  ctx->context_save();
  // The class is added between save and restore, so it affects this colour lookup and does not
  // stay on the widget.
  if (active()) ctx->add_class("active");
  color = ctx->get_color(ctx->get_state());
  ctx->context_restore();
  double bw = horizontal ? thick : along;
  double bh = horizontal ? along : thick;
  double x = (w - bw) / 2;
  double y = (h - bh) / 2;
  // Half the shorter side makes the ends semicircles. An idle grip of 4 in an 8x200 handle is a
  // 4x192 bar at (2, 4) with radius 2; active it is 6 thick at x = 1 with radius 3.
  double r = std::min(bw, bh) / 2;
  cr->begin_new_sub_path();
  cr->arc(x + bw - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + bw - r, y + bh - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + bh - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  Gdk::Cairo::set_source_rgba(cr, color);
  cr->fill();
  return true;
}
