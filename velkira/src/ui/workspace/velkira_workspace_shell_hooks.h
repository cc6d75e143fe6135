#pragma once
// Wires the application shell to a workspace: the unpin shortcut acts on it,
// and the side action bar shows its active pane's actions.
#include <memory>

#include "velkira/src/ui/shell/velkira_app_shell.h"
#include "velkira/src/ui/workspace/velkira_workspace_controller.h"

class VelkiraWorkspaceShellHooks {
 public:
  // Before the shell is built: its parts' workspace callbacks.
  static void fill(VelkiraAppShellParts& parts,
                   const std::shared_ptr<VelkiraWorkspaceController>& workspace);
  // After: the shell's side actions follow the active pane's; the returned
  // subscription keeps them in step.
  [[nodiscard]] static platform::Subscription follow(
      VelkiraAppShell& shell, const std::shared_ptr<VelkiraWorkspaceController>& workspace);
};
