#include "velkira/src/ui/shell/velkira_side_action_scope.h"

#include <glibmm/main.h>

#include "velkira/src/ui/workspace/velkira_workspace_scope.h"

VelkiraSideActionScope::VelkiraSideActionScope(Gtk::Widget& child,
                                               std::vector<VelkiraSideAction> actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), child_(child), actions_(std::move(actions)) {
  if (Gtk::Container* parent = child.get_parent()) parent->remove(child);
  pack_start(child_, true, true);
  child_.show();
}

VelkiraSideActionScope::~VelkiraSideActionScope() {
  alive_.reset();
  if (child_.get_parent() == this) remove(child_);
}

void VelkiraSideActionScope::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  placeChanged();
}

void VelkiraSideActionScope::placeChanged() {
  const auto pane = VelkiraWorkspacePaneScopeOf::of(*this);
  paneType_ = pane ? pane->paneType : VelkiraWorkspacePaneType::dynamicPane;
  auto controller = VelkiraWorkspaceScope::of(*this);
  controller_ = controller;
  if (!controller) return;
  std::weak_ptr<int> alive = alive_;
  std::weak_ptr<VelkiraWorkspaceController> weak = controller;
  const VelkiraWorkspacePaneType type = paneType_;
  Glib::signal_idle().connect_once([this, alive, weak, type] {
    auto ws = weak.lock();
    // Only while the scope is still in place.
    if (alive.expired() || !ws || !get_toplevel() || !get_toplevel()->get_is_toplevel()) return;
    ws->setPaneActions(type, actions_);
    ++registrations_;
  });
}
