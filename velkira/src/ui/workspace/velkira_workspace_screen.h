#pragma once
// What the workspace holds in its panes: a screen that is also a widget (the
// container finds the widget by a cross-cast), owned by shared pointer so a
// pane can be moved, pinned and unpinned without being rebuilt. The queries
// below stand where a type test would otherwise decide (is it a stack screen,
// which stack does it show), so the workspace's rules stay plain C++.
#include <memory>
#include <optional>
#include <string>

class VelkiraStackController;

class VelkiraWorkspaceScreen : public std::enable_shared_from_this<VelkiraWorkspaceScreen> {
 public:
  virtual ~VelkiraWorkspaceScreen() = default;

  // A screen that shows a stack of screens (a section panel, a stack panel, a
  // stack screen); the fixed titled pane of one screen (the dialer) is not.
  virtual bool isStackScreen() const { return false; }
  // The stack the screen shows as a workspace stack panel; none otherwise.
  virtual std::shared_ptr<VelkiraStackController> paneStack() const { return nullptr; }
  // A key: two screens with equal keys count as the same screen.
  virtual std::optional<std::string> workspaceKey() const { return std::nullopt; }
  // The controller object the screen shows: two screens of the same type over
  // the same object count as the same screen. None when it has none.
  virtual const void* workspaceIdentity() const { return nullptr; }

  // The workspace changed in a way the screen may show (split, pinned,
  // active pane); the container calls it after every layout.
  virtual void workspaceScopeChanged() {}
};

using VelkiraWorkspaceScreenPtr = std::shared_ptr<VelkiraWorkspaceScreen>;
