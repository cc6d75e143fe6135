/*
 * Blends two sets of workspace colours field by field; with a null other, t is ignored and the
 * receiver comes back unchanged.
 */
#include "velkira/src/ui/theme/velkira_workspace_colors.h"

#include "velkira/src/ui/theme/velkira_colors.h"

VelkiraWorkspaceColors VelkiraWorkspaceColors::lerp(const VelkiraWorkspaceColors* other,
                                                    double t) const {
  if (!other) return *this;
  return {VelkiraColors::lerp(paneHeaderColor, other->paneHeaderColor, t),
          VelkiraColors::lerp(workspaceBackgroundColor, other->workspaceBackgroundColor, t)};
}
