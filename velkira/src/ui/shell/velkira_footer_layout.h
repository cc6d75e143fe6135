#pragma once
// The footer bar's arithmetic: how many sections fit the width, which go
// behind the "more" destination, which destination is selected, and the
// centred bar's slot and bar widths. A plain function of measured label
// widths, so VelkiraFooterBar only measures, calls compute and maps.
#include <cstdint>
#include <optional>
#include <vector>

struct VelkiraFooterInputs {
  // Each item's item width (itemWidth of its label's width), in order.
  std::vector<double> itemWidths;
  double moreWidth = 64;  // itemWidth of the "more" label
  int selectedIndex = 0;
  std::optional<int64_t> maxVisibleItems;  // the profile's maxVisibleFooterItems
  bool centred = false;                    // the profile's centerFooterItems
  double availableWidth = 0;               // offered by the parent
  double windowWidth = 0;                  // when the parent offers none
  double minItemWidth = 96;                // least slot width when centred
};

struct VelkiraFooterLayout {
  static constexpr double kMinItemWidth = 64;
  static constexpr double kMaxItemWidth = 320;
  static constexpr double kLabelPadding = 16;
  static constexpr double kMinCentredBar = 200;
  static constexpr double kMaxCentredBar = 1200;

  int slots = 0;                // destinations, the "more" one included
  bool overflow = false;        // some sections are behind "more"
  int shownItems = 0;           // sections shown as destinations (k)
  int selectedDestination = 0;  // k when the current section is behind "more"
  bool moreSelected = false;
  double slotWidth = 0;  // centred: every slot's width
  double barWidth = 0;   // centred: the bar's width; else the available width

  // A label's width on one line plus 16, clamped to 64..320.
  static double itemWidth(double labelWidth);

  // The number of slots that fit (the "more" slot included when not all fit).
  static int optimalCount(int limit, const std::vector<double>& itemWidths, bool centred,
                          double width, double moreWidth, double minItemWidth);

  static VelkiraFooterLayout compute(const VelkiraFooterInputs& in);

  bool operator==(const VelkiraFooterLayout&) const = default;
};
