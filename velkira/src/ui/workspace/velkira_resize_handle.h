#pragma once
// The bar between two panes (and on a side sheet's edge): dragged to resize,
// a double press resets, focused it steps with the arrow keys (Left and Up
// -0.05, Right and Down +0.05) and resets with Enter or Space. A pill of the
// grip's thickness, thicker and in the primary colour while hovered, dragged
// or focused. The callbacks may be absent.
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>

#include <functional>

#include "velkira/src/ui/workspace/velkira_workspace_types.h"

class VelkiraResizeHandle : public Gtk::DrawingArea {
 public:
  static constexpr const char* kTooltip = "Arrastrar para redimensionar (Doble clic para 50/50)";
  static constexpr double kKeyStep = 0.05;

  explicit VelkiraResizeHandle(VelkiraSplitAxis axis = VelkiraSplitAxis::horizontal,
                               double gripThickness = 4, double hitExtent = 8);
  ~VelkiraResizeHandle() override;

  std::function<void(double)> onDrag;  // movement along the axis, in logical pixels
  std::function<void()> onDragEnd;
  std::function<void()> onReset;
  std::function<void(double)> onStep;  // a signed ratio step

  void setAxis(VelkiraSplitAxis axis);
  void setGripThickness(double thickness);
  void setHitExtent(double extent);
  VelkiraSplitAxis axis() const { return axis_; }
  double hitExtent() const { return hitExtent_; }
  double gripThickness() const { return grip_; }
  bool active() const { return hovered_ || dragging_ || focused_; }
  bool dragging() const { return dragging_; }

  // The gesture's steps, also the entry points of a synthetic drag in tests:
  // movement is the offset from the drag's start along both axes.
  void dragBegin();
  void dragUpdate(double offsetX, double offsetY);
  void dragEnd();
  void doublePress();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_realize() override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  void applyCursor();
  VelkiraSplitAxis axis_;
  double grip_;
  double hitExtent_;
  bool hovered_ = false;
  bool dragging_ = false;
  bool focused_ = false;
  double lastOffset_ = 0;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
};
