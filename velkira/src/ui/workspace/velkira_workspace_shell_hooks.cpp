/*
 * Connects shell and workspace through weak references, so neither the callbacks nor the listener
 * keeps the controller alive.
 */
#include "velkira/src/ui/workspace/velkira_workspace_shell_hooks.h"

void VelkiraWorkspaceShellHooks::fill(
    VelkiraAppShellParts& parts, const std::shared_ptr<VelkiraWorkspaceController>& workspace) {
  std::weak_ptr<VelkiraWorkspaceController> weak = workspace;
  parts.workspaceIsSplit = [weak] {
    auto ws = weak.lock();
    return ws && ws->isSplit();
  };
  parts.unpinWorkspace = [weak] {
    if (auto ws = weak.lock()) ws->unpin();
  };
}

platform::Subscription VelkiraWorkspaceShellHooks::follow(
    VelkiraAppShell& shell, const std::shared_ptr<VelkiraWorkspaceController>& workspace) {
  // The shell is captured by reference, so it must outlive the subscription. Without a controller
  // or active pane actions, an empty set replaces the previous one.
  auto apply = [&shell, weak = std::weak_ptr<VelkiraWorkspaceController>(workspace)] {
    auto ws = weak.lock();
    shell.setPaneActions(
        ws ? ws->activePaneActions().value_or(VelkiraWorkspaceController::Actions{})
           : VelkiraWorkspaceController::Actions{});
  };
  // Fills the shell now, without waiting for a notification.
  apply();
  return workspace->addListener(apply);
}
