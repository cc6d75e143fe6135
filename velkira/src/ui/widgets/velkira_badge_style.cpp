/*
 * Holds the stateless rules of a badge: label text, metrics per size, class per type and a
 * readable text colour. The returns after the switches catch values outside the enums, which count
 * as medium or as having no class.
 */
#include "velkira/src/ui/widgets/velkira_badge_style.h"

#include "velkira/src/ui/theme/velkira_colors.h"

std::string VelkiraBadgeStyle::countLabel(int count) {
  // 99 gives "99" and 100 gives "99+". Negative counts are written as they are, but countVisible
  // hides them.
  return count < 100 ? std::to_string(count) : std::string("99+");
}

VelkiraBadgeMetrics VelkiraBadgeStyle::metrics(VelkiraBadgeSize size) {
  switch (size) {
    case VelkiraBadgeSize::small:
      return {4, 0.5, 9, 14};
    case VelkiraBadgeSize::medium:
      return {6, 1.5, 11, 18};
    case VelkiraBadgeSize::large:
      return {8, 2.5, 12, 22};
  }
  return {6, 1.5, 11, 18};
}

const char* VelkiraBadgeStyle::cssClass(VelkiraBadgeType type) {
  switch (type) {
    case VelkiraBadgeType::standard:
      return "";
    case VelkiraBadgeType::info:
      return "info";
    case VelkiraBadgeType::success:
      return "success";
    case VelkiraBadgeType::warning:
      return "warning";
    case VelkiraBadgeType::error:
      return "error";
    case VelkiraBadgeType::neutral:
      return "neutral";
  }
  return "";
}

VelkiraColor VelkiraBadgeStyle::textOn(VelkiraColor background) {
  return VelkiraColors::isEstimatedDark(background) ? velkira_colors::kWhite
                                                    : velkira_colors::kBlack87;
}
