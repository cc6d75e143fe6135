#pragma once
// The side sheet's width as a plain function of the window: full width on
// a compact window, below 600, without pinning or on a tablet in portrait;
// else 0.45 of the width (0.9 on a desktop in portrait), at least 340 and at
// most 0.85 of the width (0.95 on a desktop in portrait). A drag keeps its
// own width for the sheet's life, between 340 and 0.85 of the width on every
// window: on a desktop in portrait, where the sheet opens at 0.9, the first
// drag brings it within 0.85, leaving the window's left part free.
#include <optional>

struct VelkiraSideSheetWindow {
  double width = 0;
  bool isCompact = false;
  bool allowPinning = true;
  bool isTabletPortrait = false;
  bool isDesktopPortrait = false;
};

struct VelkiraSideSheetGeometry {
  static constexpr double kMinWidth = 340;
  static constexpr double kWidthFactor = 0.45;
  static constexpr double kDesktopPortraitWidthFactor = 0.9;
  static constexpr double kMaxFactor = 0.85;
  static constexpr double kDesktopPortraitMaxFactor = 0.95;

  bool fullWidth = false;
  double defaultWidth = 0;
  double width = 0;  // as laid out

  static VelkiraSideSheetGeometry decide(const VelkiraSideSheetWindow& window,
                                         std::optional<double> draggedWidth);
  // The dragged width after the edge moved d pixels (to the left is negative:
  // the sheet grows).
  static double drag(const VelkiraSideSheetWindow& window, std::optional<double> draggedWidth,
                     double d);
  // The widest the layout makes the sheet.
  static double maxWidth(const VelkiraSideSheetWindow& window);
  // The widest a drag makes it.
  static double maxDragWidth(const VelkiraSideSheetWindow& window);
};
