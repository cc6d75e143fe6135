#pragma once
// Theme colours of the workspace: its pane headers and its background.
#include <optional>

#include "velkira/src/ui/theme/velkira_color.h"

struct VelkiraWorkspaceColors {
  std::optional<VelkiraColor> paneHeaderColor;
  std::optional<VelkiraColor> workspaceBackgroundColor;

  VelkiraWorkspaceColors lerp(const VelkiraWorkspaceColors* other, double t) const;

  bool operator==(const VelkiraWorkspaceColors&) const = default;
};
