/*
 * Turns a box and a content size into a layout size, a factor and a place with one switch over the
 * behaviour: shrink a known size, or hand the content the box as it is.
 */
#include "velkira/src/ui/workspace/velkira_overflow_fit.h"

#include <algorithm>

namespace {

// Scaled down (never up) to fit the box, top centre.
VelkiraOverflowFit scaled(double boxW, double boxH, double w, double h) {
  VelkiraOverflowFit f;
  f.layoutWidth = w;
  f.layoutHeight = h;
  double s = 1;
  // The tighter direction decides, and an unbounded box or an empty size has no say, which also
  // avoids dividing by zero. A 400x800 content in a 300x400 box gets min(0.75, 0.5) = 0.5, is
  // drawn 200x400 and starts at x = 50.
  if (boxW > 0 && w > 0) s = std::min(s, boxW / w);
  if (boxH > 0 && h > 0) s = std::min(s, boxH / h);
  f.scale = s;
  f.x = boxW > 0 ? std::max(0.0, (boxW - w * s) / 2) : 0;
  f.y = 0;
  return f;
}

VelkiraOverflowFit whole(double boxW, double boxH) {
  VelkiraOverflowFit f;
  f.layoutWidth = boxW;
  f.layoutHeight = boxH;
  return f;
}

}  // namespace

VelkiraOverflowFit VelkiraOverflowFit::compute(VelkiraOverflowBehavior behavior, double boxW,
                                               double boxH, std::optional<VelkiraDesignSize> design,
                                               VelkiraDesignSize natural) {
  const bool boundedW = boxW > 0;
  const bool boundedH = boxH > 0;
  switch (behavior) {
    case VelkiraOverflowBehavior::scaleToFit:
      if (!design) return scaled(boxW, boxH, natural.width, natural.height);
      // A box with room for the design in both directions is filled whole, without margins around
      // a design-sized child.
      if (boundedW && boundedH && boxW >= design->width && boxH >= design->height) {
        return whole(boxW, boxH);
      }
      return scaled(boxW, boxH, design->width, design->height);
    case VelkiraOverflowBehavior::scaleDownOrScroll: {
      VelkiraDesignSize size = design.value_or(natural);
      // One bounded direction is enough to scale; scrolling is left for a box with no bounds.
      if (boundedW || boundedH) return scaled(boxW, boxH, size.width, size.height);
      VelkiraOverflowFit f = whole(size.width, size.height);
      f.scrolls = true;
      return f;
    }
    case VelkiraOverflowBehavior::scrollVertical:
    case VelkiraOverflowBehavior::scrollHorizontal:
    case VelkiraOverflowBehavior::scrollBoth: {
      VelkiraOverflowFit f = whole(boxW, boxH);
      f.scrolls = true;
      return f;
    }
    case VelkiraOverflowBehavior::none:
      break;
  }
  return whole(boxW, boxH);
}
