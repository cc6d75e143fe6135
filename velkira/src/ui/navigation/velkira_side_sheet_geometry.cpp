#include "velkira/src/ui/navigation/velkira_side_sheet_geometry.h"

#include <algorithm>

double VelkiraSideSheetGeometry::maxWidth(const VelkiraSideSheetWindow& window) {
  return window.width * (window.isDesktopPortrait ? kDesktopPortraitMaxFactor : kMaxFactor);
}

double VelkiraSideSheetGeometry::maxDragWidth(const VelkiraSideSheetWindow& window) {
  return window.width * kMaxFactor;
}

VelkiraSideSheetGeometry VelkiraSideSheetGeometry::decide(const VelkiraSideSheetWindow& window,
                                                          std::optional<double> dragged) {
  VelkiraSideSheetGeometry g;
  const double w = window.width;
  g.fullWidth = window.isCompact || w < 600 || !window.allowPinning || window.isTabletPortrait;
  g.defaultWidth =
      g.fullWidth ? w : w * (window.isDesktopPortrait ? kDesktopPortraitWidthFactor : kWidthFactor);
  if (g.fullWidth) {
    g.width = w;
  } else {
    // The lower bound wins on a window too narrow for both.
    g.width = std::max(kMinWidth, std::min(dragged.value_or(g.defaultWidth), maxWidth(window)));
  }
  return g;
}

double VelkiraSideSheetGeometry::drag(const VelkiraSideSheetWindow& window,
                                      std::optional<double> dragged, double d) {
  VelkiraSideSheetGeometry g = decide(window, dragged);
  double from = dragged.value_or(g.defaultWidth);
  return std::max(kMinWidth, std::min(from - d, maxDragWidth(window)));
}
