/*
 * Turns measured label widths into slot counts and bar sizes, touching no widget and keeping no
 * state. compute caps the slot count, settles on a width and passes both to optimalCount. The
 * count that comes back decides overflow, the selected destination and the bar's measurements, so
 * those steps have to follow it.
 */
#include "velkira/src/ui/shell/velkira_footer_layout.h"

#include <algorithm>
#include <cmath>

double VelkiraFooterLayout::itemWidth(double labelWidth) {
  return std::clamp(labelWidth + kLabelPadding, kMinItemWidth, kMaxItemWidth);
}

int VelkiraFooterLayout::optimalCount(int limit, const std::vector<double>& widths, bool centred,
                                      double width, double moreWidth, double minItemWidth) {
  const int n = static_cast<int>(widths.size());
  if (n == 0) return 0;
  if (n == 1) return 1;
  if (centred) width = std::clamp(width, kMinCentredBar, kMaxCentredBar);
  // Tries the largest count first. Below n the last slot is "more", so only the first s - 1 labels
  // are measured. Uncentred, with widths 80, 80 and 200, "more" at 64 and 300 available, three
  // slots need 600 and two need 160, which gives 2.
  for (int s = limit; s >= 2; --s) {
    double w = 0;
    if (s == n) {
      w = *std::max_element(widths.begin(), widths.end());
    } else {
      w = moreWidth;
      for (int i = 0; i < s - 1; ++i) w = std::max(w, widths[i]);
    }
    if (centred) w = std::max(w, minItemWidth);
    if (s * w <= width) return s;
  }
  // Reached when no count of two or more fits: two slots are used regardless, or one if the limit
  // is 1.
  return std::min(2, limit);
}

VelkiraFooterLayout VelkiraFooterLayout::compute(const VelkiraFooterInputs& in) {
  VelkiraFooterLayout out;
  const int n = static_cast<int>(in.itemWidths.size());
  int limit = n;
  if (in.maxVisibleItems) {
    limit = static_cast<int>(std::clamp<int64_t>(*in.maxVisibleItems, 1, 12));
    // With no items n is 0, and max(1, n) keeps the upper bound from falling below the lower one.
    limit = std::clamp(limit, 1, std::max(1, n));
  }
  double width = in.availableWidth;
  if (!std::isfinite(width) || !(width > 0)) width = in.windowWidth;

  out.slots = optimalCount(limit, in.itemWidths, in.centred, width, in.moreWidth, in.minItemWidth);
  out.overflow = out.slots < n;
  out.shownItems = out.overflow ? out.slots - 1 : n;
  if (out.overflow && in.selectedIndex >= out.shownItems) {
    out.selectedDestination = out.shownItems;
    out.moreSelected = true;
  } else {
    out.selectedDestination =
        std::clamp(in.selectedIndex, 0, std::max(0, std::min(out.shownItems - 1, n - 1)));
  }

  if (in.centred) {
    double s = in.minItemWidth;
    for (int i = 0; i < out.shownItems; ++i) s = std::max(s, in.itemWidths[i]);
    if (out.overflow) s = std::max(s, in.moreWidth);
    out.slotWidth = s;
    double maxBar = std::min(kMaxCentredBar, std::max(width, kMinCentredBar));
    out.barWidth = std::clamp(out.slots * s, kMinCentredBar, maxBar);
  } else {
    out.slotWidth = out.slots > 0 ? width / out.slots : 0;
    out.barWidth = width;
  }
  return out;
}
