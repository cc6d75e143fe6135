#pragma once
// The workspace's small value types.
enum class VelkiraWorkspacePaneType { dynamicPane, fixedPane };

// The fixed pane comes first (left or top) for left and top, second otherwise.
enum class VelkiraFixedPosition { left, right, top };

// horizontal: the panes stand side by side and the handle is dragged sideways;
// vertical: one above the other.
enum class VelkiraSplitAxis { horizontal, vertical };

// What a pane's content knows of its place: which pane, whether it is the
// active one (always when only one pane shows) and whether it shows the
// pinned screen.
struct VelkiraWorkspacePaneScope {
  VelkiraWorkspacePaneType paneType = VelkiraWorkspacePaneType::dynamicPane;
  bool isActive = true;
  bool isFixed = false;
  bool operator==(const VelkiraWorkspacePaneScope&) const = default;
};
