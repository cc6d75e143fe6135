#pragma once
// A count badge's text and metrics: "99+" from 100, shown only above 0, and
// the pill's spacing, font size and least size per badge size.
#include <optional>
#include <string>

#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/widgets/velkira_badge_type.h"

struct VelkiraBadgeMetrics {
  double paddingHorizontal;
  double paddingVertical;
  double fontSize;
  double minSize;
};

class VelkiraBadgeStyle {
 public:
  // The count in decimal below 100, else "99+".
  static std::string countLabel(int count);
  static bool countVisible(int count) { return count > 0; }
  static VelkiraBadgeMetrics metrics(VelkiraBadgeSize size);
  // The CSS class of a type's colour pair ("" for standard, "neutral", ...).
  static const char* cssClass(VelkiraBadgeType type);
  // Text on a custom background: white when it is estimated dark, else black 87 %.
  static VelkiraColor textOn(VelkiraColor background);
  // The pill stands this far above its child's top and beyond its right edge.
  static constexpr double kChildOffset = 4;
};
