#pragma once
// The Material 3 colour roles of one theme.
#include <optional>

#include "velkira/src/ui/theme/velkira_brightness.h"
#include "velkira/src/ui/theme/velkira_color.h"

struct VelkiraColorScheme {
  VelkiraBrightness brightness = VelkiraBrightness::light;

  VelkiraColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  VelkiraColor primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
  VelkiraColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  VelkiraColor secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
  VelkiraColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  VelkiraColor tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;
  VelkiraColor error, onError, errorContainer, onErrorContainer;
  VelkiraColor surface, onSurface, surfaceDim, surfaceBright;
  VelkiraColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
  VelkiraColor surfaceContainerHigh, surfaceContainerHighest;
  VelkiraColor onSurfaceVariant, surfaceVariant, background, onBackground;
  VelkiraColor outline, outlineVariant, shadow, scrim;
  VelkiraColor inverseSurface, onInverseSurface, inversePrimary, surfaceTint;

  // The tonal-spot scheme of `seed` (Material 3's default), at the standard
  // contrast level unless another is given, with the secondary role replaced
  // by `secondary` when one is given.
  static VelkiraColorScheme fromSeed(VelkiraColor seed, VelkiraBrightness brightness,
                                     std::optional<VelkiraColor> secondary = std::nullopt,
                                     double contrastLevel = 0.0);

  bool operator==(const VelkiraColorScheme&) const = default;
};
