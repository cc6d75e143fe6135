#pragma once
// Where fitted content goes in its box, as a plain function: the size the
// content is laid out at, the factor it is drawn at (never above 1) and its
// place, aligned top centre. GTK 3 cannot scale a widget tree, so a scaled
// child applies the factor to its own sizes (VelkiraScalable).
#include <optional>

#include "velkira/src/ui/workspace/velkira_overflow_behavior.h"

struct VelkiraDesignSize {
  double width = 0;
  double height = 0;
  bool operator==(const VelkiraDesignSize&) const = default;
};

struct VelkiraOverflowFit {
  double layoutWidth = 0;  // the size the content is laid out at, before scaling
  double layoutHeight = 0;
  double scale = 1;  // drawn at layout size x scale
  double x = 0;      // the scaled content's place in the box
  double y = 0;
  bool scrolls = false;  // the content scrolls instead (no bounded box)
  double width() const { return layoutWidth * scale; }
  double height() const { return layoutHeight * scale; }

  // box: the space given; natural: the content's own size (for scaling
  // without a design size). A box of 0 or less in a direction is unbounded.
  static VelkiraOverflowFit compute(VelkiraOverflowBehavior behavior, double boxWidth,
                                    double boxHeight, std::optional<VelkiraDesignSize> design,
                                    VelkiraDesignSize natural);
};
