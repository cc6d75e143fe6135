#pragma once
// The shell's body: one pane, or two with a resize handle between them,
// laid out from the controller on every notification and size change.
// A small container of its own rather than a Gtk::Paned: the split snaps,
// resets on a double press, steps from the keyboard and has the handle of
// the workspace, and the ratio lives in the controller, not the widget.
//
// The panes hold the screens' own widgets: a screen that moves between the
// panes (or in from a side sheet) is the same widget with the same state.
//
// The navigation shell owns one controller and keeps its section panels:
//
//   auto workspace = std::make_shared<VelkiraWorkspaceController>();
//   auto lines = std::make_shared<SectionStackPanel>(
//       SectionStackPanel::stackFor(linesScreen, "Líneas"), linesIcon, "lines");
//   VelkiraWorkspaceContainer body(workspace, lines);
//   VelkiraWorkspaceShellHooks::fill(parts, workspace);   // parts.body = &body
//   // on a section change:
//   workspace->setDynamicScreen(contacts);
#include <gtkmm/container.h>

#include <memory>
#include <optional>

#include "velkira/src/ui/workspace/velkira_resize_handle.h"
#include "velkira/src/ui/workspace/velkira_workspace_controller.h"
#include "velkira/src/ui/workspace/velkira_workspace_empty_pane.h"
#include "velkira/src/ui/workspace/velkira_workspace_layout.h"
#include "velkira/src/ui/workspace/velkira_workspace_pane_slot.h"

class VelkiraWorkspaceContainer : public Gtk::Container {
 public:
  // child: the default screen, shown while the controller has no dynamic
  // screen (attached to it as the dynamic screen at the start).
  VelkiraWorkspaceContainer(std::shared_ptr<VelkiraWorkspaceController> controller,
                            VelkiraWorkspaceScreenPtr child = nullptr);
  ~VelkiraWorkspaceContainer() override;

  const std::shared_ptr<VelkiraWorkspaceController>& controller() const { return controller_; }
  void setController(std::shared_ptr<VelkiraWorkspaceController> controller);
  // A new default screen; it becomes the dynamic screen when the dynamic
  // screen is none or the old default.
  void setChild(VelkiraWorkspaceScreenPtr child);

  // What the last layout decided (for the shell and tests).
  bool showsSplit() const { return split_; }
  VelkiraSplitAxis axis() const { return axis_; }
  const VelkiraSplitGeometry& geometry() const { return geometry_; }
  VelkiraResizeHandle& handle() { return handle_; }
  // The widget shown in a pane, and that pane's slot; none when not shown.
  Gtk::Widget* paneContent(VelkiraWorkspacePaneType pane) const;
  VelkiraWorkspacePaneSlot* paneSlot(VelkiraWorkspacePaneType pane);
  VelkiraWorkspaceEmptyPane& emptyPane() { return empty_; }

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void subscribe();
  // Puts the screens into the slots for the box's current size.
  void apply();
  void place(VelkiraWorkspacePaneSlot& slot, Gtk::Widget* content);
  double paneGap() const;
  double allowPinning() const;

  std::shared_ptr<VelkiraWorkspaceController> controller_;
  VelkiraWorkspaceScreenPtr child_;
  VelkiraWorkspacePaneSlot first_;
  VelkiraWorkspacePaneSlot second_;
  VelkiraResizeHandle handle_;
  VelkiraWorkspaceEmptyPane empty_;
  // The screens the panes show, kept while they are shown.
  VelkiraWorkspaceScreenPtr shownFirst_;
  VelkiraWorkspaceScreenPtr shownSecond_;
  bool split_ = false;
  bool applying_ = false;
  VelkiraSplitAxis axis_ = VelkiraSplitAxis::horizontal;
  VelkiraSplitGeometry geometry_;
  double padding_ = 0;
  int lastWidth_ = -1;
  int lastHeight_ = -1;
  platform::Subscription subscription_;
  sigc::connection pendingApply_;
};
