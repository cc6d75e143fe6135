/*
 * Hands out colour roles as descriptions rather than finished colours. An accessor takes no
 * scheme, so a seed, brightness or contrast level enters only when a caller passes a DynamicScheme
 * to the role's getArgb(). VelkiraColorScheme::fromSeed() works this way: it builds one scheme,
 * then resolves role after role against it. The class holds no state of its own, and its members
 * are all static.
 */
#pragma once
// The colour roles of the Material 3 scheme and the tone rule of each.
#include <vector>

#include "velkira/src/ui/theme/material/dynamic_color.h"

namespace velkira_material {

// A new role needs its accessor here, a place in all() that matches the declaration order, and a
// field and an assignment in VelkiraColorScheme if the theme is to see it.
class MaterialDynamicColors {
 public:
  // The five key colour roles are not read by VelkiraColorScheme::fromSeed(), which resolves the
  // other 49.
  static const DynamicColor& primaryPaletteKeyColor();
  static const DynamicColor& secondaryPaletteKeyColor();
  static const DynamicColor& tertiaryPaletteKeyColor();
  static const DynamicColor& neutralPaletteKeyColor();
  static const DynamicColor& neutralVariantPaletteKeyColor();
  static const DynamicColor& background();
  static const DynamicColor& onBackground();
  static const DynamicColor& surface();
  static const DynamicColor& surfaceDim();
  static const DynamicColor& surfaceBright();
  static const DynamicColor& surfaceContainerLowest();
  static const DynamicColor& surfaceContainerLow();
  static const DynamicColor& surfaceContainer();
  static const DynamicColor& surfaceContainerHigh();
  static const DynamicColor& surfaceContainerHighest();
  static const DynamicColor& onSurface();
  static const DynamicColor& surfaceVariant();
  static const DynamicColor& onSurfaceVariant();
  static const DynamicColor& inverseSurface();
  // VelkiraColorScheme stores this role under the name onInverseSurface, so a search for one name
  // misses the other.
  static const DynamicColor& inverseOnSurface();
  static const DynamicColor& outline();
  static const DynamicColor& outlineVariant();
  static const DynamicColor& shadow();
  static const DynamicColor& scrim();
  static const DynamicColor& surfaceTint();
  static const DynamicColor& primary();
  static const DynamicColor& onPrimary();
  static const DynamicColor& primaryContainer();
  static const DynamicColor& onPrimaryContainer();
  static const DynamicColor& inversePrimary();
  // fromSeed() skips this role when its caller supplies a secondary colour.
  static const DynamicColor& secondary();
  static const DynamicColor& onSecondary();
  static const DynamicColor& secondaryContainer();
  static const DynamicColor& onSecondaryContainer();
  static const DynamicColor& tertiary();
  static const DynamicColor& onTertiary();
  static const DynamicColor& tertiaryContainer();
  static const DynamicColor& onTertiaryContainer();
  static const DynamicColor& error();
  static const DynamicColor& onError();
  static const DynamicColor& errorContainer();
  static const DynamicColor& onErrorContainer();
  static const DynamicColor& primaryFixed();
  static const DynamicColor& primaryFixedDim();
  static const DynamicColor& onPrimaryFixed();
  static const DynamicColor& onPrimaryFixedVariant();
  static const DynamicColor& secondaryFixed();
  static const DynamicColor& secondaryFixedDim();
  static const DynamicColor& onSecondaryFixed();
  static const DynamicColor& onSecondaryFixedVariant();
  static const DynamicColor& tertiaryFixed();
  static const DynamicColor& tertiaryFixedDim();
  static const DynamicColor& onTertiaryFixed();
  static const DynamicColor& onTertiaryFixedVariant();

  // Every role above, in that order.
  static const std::vector<const DynamicColor*>& all();

  // The surface that foreground roles must stay readable on.
  static const DynamicColor* highestSurface(const DynamicScheme& s);
};

}  // namespace velkira_material
