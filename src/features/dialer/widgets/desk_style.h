#pragma once
// The stylesheet of the dial pad, the dialer and the call cards, over the
// theme's colours (its named colours). The dialer's sizes and fonts follow
// its scale, since GTK cannot scale a widget tree: the sheet is rewritten
// when the dialer's scale changes.
namespace tavrin {

class DeskStyle {
 public:
  // Installs the sheet on the default screen once.
  static void ensure();
  // The dialer's scale (1 = its 360 x 680 design).
  static void setDialerScale(double factor);
  static double dialerScale();
};

}  // namespace tavrin
