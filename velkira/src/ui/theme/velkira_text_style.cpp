/*
 * Overlays one text style on a copy of another, field by field; `inherit` keeps the value it has
 * in this style.
 */
#include "velkira/src/ui/theme/velkira_text_style.h"

VelkiraTextStyle VelkiraTextStyle::merge(const VelkiraTextStyle& other) const {
  VelkiraTextStyle r = *this;
  if (other.fontSize) r.fontSize = other.fontSize;
  if (other.fontWeight) r.fontWeight = other.fontWeight;
  if (other.letterSpacing) r.letterSpacing = other.letterSpacing;
  if (other.color) r.color = other.color;
  if (other.fontFamily) r.fontFamily = other.fontFamily;
  return r;
}
