#pragma once
// How a widget finds its workspace, its pane and the object it is pinned
// through: by walking its parents at the moment of the call, since pinning
// moves the same widget from a side sheet into a pane. The container and the
// side sheets provide the controller; anything else may provide it for the
// widgets it holds (the navigation shell for its calls panel).
#include <gtkmm/widget.h>

#include <memory>
#include <optional>

#include "velkira/src/ui/workspace/velkira_workspace_controller.h"

class VelkiraWorkspaceScope {
 public:
  // The controller provided by the nearest ancestor (or the widget itself).
  static std::shared_ptr<VelkiraWorkspaceController> of(const Gtk::Widget& widget);
  // Makes holder provide controller to everything inside it (a weak reference).
  static void provide(Gtk::Widget& holder, const std::shared_ptr<VelkiraWorkspaceController>& c);
};

class VelkiraWorkspacePaneScopeOf {
 public:
  // The scope of the pane the widget stands in, or none outside the workspace's panes.
  static std::optional<VelkiraWorkspacePaneScope> of(const Gtk::Widget& widget);
};
