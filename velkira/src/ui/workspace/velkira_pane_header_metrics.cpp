/*
 * Derives the header sizes as clamped fractions of one height, so the height must be final before
 * the rest is computed.
 */
#include "velkira/src/ui/workspace/velkira_pane_header_metrics.h"

#include <algorithm>

namespace {

// At the default 28.8 without touch the button is 28.8, the icon 0.55 x 28.8 = 15.84 and the
// leading box 18.72. At 44 with touch they are 44, 21.12 and 24, the last cut from 28.6.
void sizeFrom(VelkiraPaneHeaderMetrics& m, bool touch) {
  const double h = m.height;
  m.buttonSize = touch ? std::clamp(h, 38.0, 48.0) : std::clamp(h, 20.0, 48.0);
  m.iconSize = touch ? std::clamp(0.48 * h, 18.0, 24.0) : std::clamp(0.55 * h, 13.0, 18.0);
  m.leadingIconBox = std::clamp(0.65 * h, 14.0, 24.0);
}

}  // namespace

VelkiraPaneHeaderMetrics VelkiraPaneHeaderMetrics::pane(std::optional<double> configured,
                                                        bool phoneOrTablet) {
  VelkiraPaneHeaderMetrics m;
  m.height = configured.value_or(kDefaultHeight);
  // Touch raises the default 28.8 to 44 here, before sizeFrom and the title read it.
  if (phoneOrTablet) m.height = std::clamp(m.height, 44.0, 64.0);
  sizeFrom(m, phoneOrTablet);
  m.titleSize = std::clamp(0.44 * m.height, 11.0, 14.0);
  return m;
}

VelkiraPaneHeaderMetrics VelkiraPaneHeaderMetrics::stack(std::optional<double> configured,
                                                         bool hasSubtitle, bool phoneOrTablet) {
  VelkiraPaneHeaderMetrics m;
  m.height = hasSubtitle ? kSubtitleHeight : configured.value_or(kDefaultHeight);
  if (phoneOrTablet) m.height = std::clamp(m.height, 44.0, 64.0);
  sizeFrom(m, phoneOrTablet);
  m.titleSize = std::clamp(0.44 * m.height, 11.0, 15.0);
  m.subtitleSize = std::clamp(0.32 * m.height, 9.0, 12.0);
  m.showsSubtitle = hasSubtitle && m.height >= 36;
  return m;
}
