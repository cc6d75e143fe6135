/*
 * Blends two accent sets field by field through VelkiraColors::lerp.
 */
#include "velkira/src/ui/theme/velkira_game_colors.h"

#include "velkira/src/ui/theme/velkira_colors.h"

VelkiraGameColors VelkiraGameColors::lerp(const VelkiraGameColors* other, double t) const {
  // With no other set there is nothing to blend towards, so t is ignored.
  if (!other) return *this;
  auto l = [t](VelkiraColor a, VelkiraColor b) { return VelkiraColors::lerp(a, b, t); };
  return {l(info, other->info), l(danger, other->danger), l(success, other->success),
          l(neutral, other->neutral), l(highlight, other->highlight)};
}
