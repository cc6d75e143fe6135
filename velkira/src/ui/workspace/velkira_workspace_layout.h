#pragma once
// The workspace container's geometry as plain functions: whether the box
// splits, the hit extent and grip of the handle, the panes' lengths along the
// axis and how a drag of the handle turns into a change of the ratio.
#include <optional>

#include "velkira/src/ui/workspace/velkira_workspace_types.h"

struct VelkiraSplitGeometry {
  double available = 0;     // the split length less the padding
  double firstLength = 0;   // the first pane (left or top)
  double handleExtent = 0;  // the handle between the panes
  double secondLength = 0;  // the second pane
  bool fixedFirst = false;  // the first pane shows the fixed screen
  bool operator==(const VelkiraSplitGeometry&) const = default;
};

class VelkiraWorkspaceLayout {
 public:
  static constexpr double kMinSplitWidth = 600;
  static constexpr double kMinSplitHeight = 450;

  // Two panes only on a box at least 600 x 450, where pinning is allowed and
  // the controller holds both screens.
  static bool showsSplit(double width, double height, bool allowPinning, bool isSplit);
  static bool fixedFirst(VelkiraFixedPosition position);
  // The profile's pane gap when above 0; else the configured handle width
  // when above 4; else 4.
  static double hitExtent(double paneGap, std::optional<double> resizeHandleWidth);
  // The visible bar: 0.35 of the hit extent within [2, 6].
  static double gripThickness(double hitExtent);
  // length: the box's size along the axis; padding: on each side.
  static VelkiraSplitGeometry split(double length, double padding, double ratio, bool fixedFirst,
                                    double hitExtent);
  // A drag of d pixels along the axis over an available length: the change
  // of the dynamic pane's share (moving the handle away from the fixed pane
  // grows the fixed pane). A length of 0 counts as 1.
  static double dragDelta(double d, double available, bool fixedFirst);
};
