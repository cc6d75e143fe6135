#include "velkira/src/ui/workspace/velkira_workspace_layout.h"

#include <algorithm>

bool VelkiraWorkspaceLayout::showsSplit(double width, double height, bool allowPinning,
                                        bool isSplit) {
  return width >= kMinSplitWidth && height >= kMinSplitHeight && allowPinning && isSplit;
}

bool VelkiraWorkspaceLayout::fixedFirst(VelkiraFixedPosition position) {
  return position == VelkiraFixedPosition::left || position == VelkiraFixedPosition::top;
}

double VelkiraWorkspaceLayout::hitExtent(double paneGap, std::optional<double> resizeHandleWidth) {
  if (paneGap > 0) return paneGap;
  double w = resizeHandleWidth.value_or(4);
  return w > 4 ? w : 4;
}

double VelkiraWorkspaceLayout::gripThickness(double hitExtent) {
  return std::clamp(0.35 * hitExtent, 2.0, 6.0);
}

VelkiraSplitGeometry VelkiraWorkspaceLayout::split(double length, double padding, double ratio,
                                                   bool fixedFirst, double hitExtent) {
  VelkiraSplitGeometry g;
  g.fixedFirst = fixedFirst;
  g.available = std::max(0.0, length - 2 * padding);
  g.firstLength = std::clamp((fixedFirst ? 1 - ratio : ratio) * g.available, 0.0, g.available);
  g.handleExtent = hitExtent;
  g.secondLength = std::max(0.0, g.available - g.firstLength - hitExtent);
  return g;
}

double VelkiraWorkspaceLayout::dragDelta(double d, double available, bool fixedFirst) {
  double l = available > 0 ? available : 1;
  return fixedFirst ? -d / l : d / l;
}
