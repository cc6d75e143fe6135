#pragma once
// What a workspace pane puts around its content to register its side actions
// (VelkiraSideAction) with the workspace controller, where the application
// shell's side action bar finds them. Each time its place changes (its first
// insertion included, and a pin or unpin that moves it to another pane), it
// takes the pane type of the pane it stands in (the dynamic pane outside
// one) and the workspace controller, without listening to either, and after
// the frame, if it still stands in a window, calls setPaneActions with them.
// A registration is never taken back when it goes. It shows its child as it
// is. No pane of this system has actions: registering none removes any
// entry the pane had.
#include <gtkmm/box.h>

#include <memory>
#include <vector>

#include "velkira/src/ui/shell/velkira_side_action.h"
#include "velkira/src/ui/workspace/velkira_workspace_controller.h"

class VelkiraSideActionScope : public Gtk::Box {
 public:
  // child: not owned; it becomes this box's child.
  explicit VelkiraSideActionScope(Gtk::Widget& child, std::vector<VelkiraSideAction> actions = {});
  ~VelkiraSideActionScope() override;

  // The place changed otherwise than through the widget tree (the pane became
  // the fixed one): registers again.
  void placeChanged();

  // What the last registration used (none before the first).
  VelkiraWorkspacePaneType paneType() const { return paneType_; }
  std::shared_ptr<VelkiraWorkspaceController> controller() const { return controller_.lock(); }
  int registrations() const { return registrations_; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  Gtk::Widget& child_;
  std::vector<VelkiraSideAction> actions_;
  VelkiraWorkspacePaneType paneType_ = VelkiraWorkspacePaneType::dynamicPane;
  std::weak_ptr<VelkiraWorkspaceController> controller_;
  int registrations_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
