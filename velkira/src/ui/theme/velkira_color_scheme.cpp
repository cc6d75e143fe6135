/*
 * Resolves a whole set of theme colours from one seed. The seed, brightness and contrast level go
 * into a single tonal-spot scheme, and each role is then evaluated against that scheme, so the
 * results belong together. The outcome is a plain value that keeps no link to the scheme.
 */
#include "velkira/src/ui/theme/velkira_color_scheme.h"

#include "velkira/src/ui/theme/material/material_dynamic_colors.h"

VelkiraColorScheme VelkiraColorScheme::fromSeed(VelkiraColor seed, VelkiraBrightness brightness,
                                                std::optional<VelkiraColor> secondary,
                                                double contrastLevel) {
  using M = velkira_material::MaterialDynamicColors;
  // Brightness is reduced to a flag here: anything other than dark counts as light. The seed only
  // feeds the scheme and is not copied into a role, so primary can differ from it.
  auto scheme = velkira_material::DynamicScheme::tonalSpot(
      seed.value, brightness == VelkiraBrightness::dark, contrastLevel);
  // Captures the scheme by reference, so this helper must not outlive the function.
  auto of = [&scheme](const velkira_material::DynamicColor& role) {
    return VelkiraColor(role.getArgb(scheme));
  };

  // Fields start as 0x00000000, so a role added to the struct but not assigned below stays fully
  // transparent.
  VelkiraColorScheme s;
  // Kept with the colours because later code, such as VelkiraColors::barBackgroundOf(), chooses
  // its tint from it.
  s.brightness = brightness;
  s.primary = of(M::primary());
  s.onPrimary = of(M::onPrimary());
  s.primaryContainer = of(M::primaryContainer());
  s.onPrimaryContainer = of(M::onPrimaryContainer());
  s.primaryFixed = of(M::primaryFixed());
  s.primaryFixedDim = of(M::primaryFixedDim());
  s.onPrimaryFixed = of(M::onPrimaryFixed());
  s.onPrimaryFixedVariant = of(M::onPrimaryFixedVariant());
  // The override replaces this one field. onSecondary, the secondary containers and the fixed
  // variants still come from the seed, so their contrast is not adjusted to the given colour.
  s.secondary = secondary ? *secondary : of(M::secondary());
  s.onSecondary = of(M::onSecondary());
  s.secondaryContainer = of(M::secondaryContainer());
  s.onSecondaryContainer = of(M::onSecondaryContainer());
  s.secondaryFixed = of(M::secondaryFixed());
  s.secondaryFixedDim = of(M::secondaryFixedDim());
  s.onSecondaryFixed = of(M::onSecondaryFixed());
  s.onSecondaryFixedVariant = of(M::onSecondaryFixedVariant());
  s.tertiary = of(M::tertiary());
  s.onTertiary = of(M::onTertiary());
  s.tertiaryContainer = of(M::tertiaryContainer());
  s.onTertiaryContainer = of(M::onTertiaryContainer());
  s.tertiaryFixed = of(M::tertiaryFixed());
  s.tertiaryFixedDim = of(M::tertiaryFixedDim());
  s.onTertiaryFixed = of(M::onTertiaryFixed());
  s.onTertiaryFixedVariant = of(M::onTertiaryFixedVariant());
  s.error = of(M::error());
  s.onError = of(M::onError());
  s.errorContainer = of(M::errorContainer());
  s.onErrorContainer = of(M::onErrorContainer());
  s.surface = of(M::surface());
  s.onSurface = of(M::onSurface());
  s.surfaceDim = of(M::surfaceDim());
  s.surfaceBright = of(M::surfaceBright());
  s.surfaceContainerLowest = of(M::surfaceContainerLowest());
  s.surfaceContainerLow = of(M::surfaceContainerLow());
  s.surfaceContainer = of(M::surfaceContainer());
  s.surfaceContainerHigh = of(M::surfaceContainerHigh());
  s.surfaceContainerHighest = of(M::surfaceContainerHighest());
  s.onSurfaceVariant = of(M::onSurfaceVariant());
  s.surfaceVariant = of(M::surfaceVariant());
  s.background = of(M::background());
  s.onBackground = of(M::onBackground());
  s.outline = of(M::outline());
  s.outlineVariant = of(M::outlineVariant());
  s.shadow = of(M::shadow());
  s.scrim = of(M::scrim());
  s.inverseSurface = of(M::inverseSurface());
  s.onInverseSurface = of(M::inverseOnSurface());
  s.inversePrimary = of(M::inversePrimary());
  s.surfaceTint = of(M::surfaceTint());
  return s;
}
