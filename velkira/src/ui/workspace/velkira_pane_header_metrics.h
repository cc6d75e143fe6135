#pragma once
// Sizes of a pane's header and of a stack screen's header: the height from
// the workspace configuration, the square buttons, their icons and the
// title's size, larger on phones and tablets (touch) than on desktops.
#include <optional>

struct VelkiraPaneHeaderMetrics {
  static constexpr double kDefaultHeight = 28.8;
  static constexpr double kSubtitleHeight = 44;

  double height = kDefaultHeight;
  double buttonSize = 0;
  double iconSize = 0;
  double leadingIconBox = 0;
  double titleSize = 0;
  double subtitleSize = 0;
  bool showsSubtitle = false;

  // A workspace pane (the dialer's): the configured height, else 28.8.
  static VelkiraPaneHeaderMetrics pane(std::optional<double> configuredHeight, bool phoneOrTablet);
  // A stack screen: the configured height, else 28.8, without a subtitle;
  // 44 with one.
  static VelkiraPaneHeaderMetrics stack(std::optional<double> configuredHeight, bool hasSubtitle,
                                        bool phoneOrTablet);
};
