#pragma once
// How content fits the space a pane or a stack entry gives it.
enum class VelkiraOverflowBehavior {
  none,
  scrollVertical,
  scrollHorizontal,
  scrollBoth,
  scaleToFit,
  scaleDownOrScroll,
};
