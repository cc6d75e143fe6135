#pragma once
// A panel that slides in from the right edge over the window (a layer of
// the window's layer host) and shows a stack screen: 0.45 of the width (0.9
// on a desktop in portrait) behind a dimming barrier ("Cerrar panel lateral"),
// resizable from its left edge, or the full width on small windows. Its pin
// button moves the whole stack into the workspace as the pinned pane: the
// same widgets, with whatever the operator typed into them. While it is open
// it holds the keyboard (Tab goes round inside it); when it closes, the
// focus goes back to the control that opened it.
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <memory>
#include <optional>

#include "velkira/src/ui/navigation/velkira_side_sheet_geometry.h"
#include "velkira/src/ui/navigation/velkira_stack_screen.h"
#include "velkira/src/ui/widgets/velkira_focus_return.h"
#include "velkira/src/ui/workspace/velkira_resize_handle.h"
#include "velkira/src/ui/workspace/velkira_workspace_controller.h"

class VelkiraSideSheet : public Gtk::EventBox {
 public:
  static constexpr const char* kBarrierName = "Cerrar panel lateral";
  static constexpr int kBarrierAlpha = 80;
  static constexpr int kTransitionMs = 280;

  // Opens a sheet over the host of context showing a stack screen over
  // stack; onClosed runs once when it closes, by any means. None when
  // context stands in no window's layer host.
  static VelkiraSideSheet* open(Gtk::Widget& context, std::shared_ptr<VelkiraStackController> stack,
                                std::shared_ptr<VelkiraWorkspaceController> workspace,
                                std::function<void()> onClosed = {});
  // The sheet a widget stands in, or none.
  static VelkiraSideSheet* of(const Gtk::Widget& widget);
  // The sheets open in context's window, oldest first.
  static std::vector<VelkiraSideSheet*> openSheets(Gtk::Widget& context);

  ~VelkiraSideSheet() override;

  // Slides out and goes; onClosed runs now.
  void close();
  bool closed() const { return closed_; }
  // The side-sheet scope: never pinned; the pin handler (none at full width).
  bool canPin() const { return !geometry_.fullWidth; }
  // Moves the stack into the workspace as the pinned pane and closes; a
  // stack that holds no screen pins nothing.
  void pin();

  VelkiraStackScreen& stackScreen() { return *screen_; }
  const std::shared_ptr<VelkiraStackController>& stack() const { return stack_; }
  const std::shared_ptr<VelkiraWorkspaceController>& workspace() const { return workspace_; }
  const VelkiraSideSheetGeometry& geometry() const { return geometry_; }
  std::optional<double> draggedWidth() const { return dragged_; }
  VelkiraResizeHandle& handle() { return handle_; }
  Gtk::Box& surface() { return surface_; }
  // The window of the sheet's classification (for tests).
  VelkiraSideSheetWindow sheetWindow() const;

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  VelkiraSideSheet(std::shared_ptr<VelkiraStackController> stack,
                   std::shared_ptr<VelkiraWorkspaceController> workspace,
                   std::function<void()> onClosed);
  void relayout();
  bool onBarrier(double x) const;

  std::shared_ptr<VelkiraStackController> stack_;
  std::shared_ptr<VelkiraWorkspaceController> workspace_;
  std::function<void()> onClosed_;
  Gtk::Box row_;
  Gtk::Revealer revealer_;
  Gtk::Box surface_;
  VelkiraResizeHandle handle_;
  std::unique_ptr<VelkiraStackScreen> screen_;
  VelkiraSideSheetGeometry geometry_;
  std::optional<double> dragged_;
  int lastWidth_ = -1;
  bool pressedOnBarrier_ = false;
  bool closed_ = false;
  // The control that held the focus when the sheet opened.
  VelkiraFocusReturn opener_;
  platform::Subscription profileSubscription_;
  platform::Subscription workspaceSubscription_;
};
