/*
 * Defines the colour roles as constants that state a palette, a preferred tone and their contrast
 * relations. The Role builder fills in a DynamicColor through chained calls, and the VELKIRA_ROLE
 * macro turns each chain into an accessor. Roles refer to each other through functions that run
 * only when a tone is resolved, so partners can name each other. DynamicColor::getTone does the
 * resolving with the scheme passed in, which lets one set of roles serve every scheme.
 */
#include "velkira/src/ui/theme/material/material_dynamic_colors.h"

namespace velkira_material {

namespace {

using S = const DynamicScheme&;
using M = MaterialDynamicColors;

const TonalPalette& primaryP(S s) {
  return s.primaryPalette();
}
const TonalPalette& secondaryP(S s) {
  return s.secondaryPalette();
}
const TonalPalette& tertiaryP(S s) {
  return s.tertiaryPalette();
}
const TonalPalette& neutralP(S s) {
  return s.neutralPalette();
}
const TonalPalette& neutralVariantP(S s) {
  return s.neutralVariantPalette();
}
// The one palette here that ignores the source colour: DynamicScheme builds it from hue 25 and
// chroma 84, so the error roles aim at the same hue under every source.
const TonalPalette& errorP(S s) {
  return s.errorPalette();
}

// Collects one DynamicColor through chained calls on a temporary, so a chain has to end in build()
// within its own expression. A role given nothing beyond the constructor arguments has no
// background or partner, and getTone returns its preferred tone unchanged: shadow stays at 0 at
// every contrast level.
struct Role {
  DynamicColor c;

  Role(const char* name, const TonalPalette& (*palette)(S), std::function<double(S)> tone) {
    c.name = name;
    c.palette = palette;
    c.tone = std::move(tone);
  }
  // getTone reads this flag only for a role with a background and no partner, where it moves a
  // tone in the 50 to 59 band to 49 or 60. The surfaces have no background and return before that
  // point, and the pair branch has its own handling of the band.
  Role& asBackground() {
    c.isBackground = true;
    return *this;
  }
  // Sets background and curve together because getTone dereferences the curve as soon as a
  // background exists. The background is a function, not a role, so it can depend on the scheme.
  Role& on(DynamicColor::RoleRef bg, ContrastCurve curve) {
    c.background = std::move(bg);
    c.contrastCurve = curve;
    return *this;
  }
  // Has an effect only together with on(): getTone returns early when the first background is
  // empty, and both backgrounds are held to the one curve given there.
  Role& alsoOn(DynamicColor::RoleRef bg) {
    c.secondBackground = std::move(bg);
    return *this;
  }
  // Both partners have to be declared with the same a, b, polarity and stayTogether. Each works
  // out the whole pair in getTone and returns only its own half, so differing declarations would
  // give two separate solutions and the gap might not hold. Both also need on(), since the pair
  // branch reads the background and both curves.
  Role& pairedWith(const DynamicColor& (*a)(), const DynamicColor& (*b)(), TonePolarity polarity,
                   bool stayTogether) {
    // Captures the functions and leaves the calls to getTone. Calling a() or b() while the role is
    // built would re-enter an accessor whose static is still being initialized, as primary is one
    // of its own pair, and that is undefined behaviour.
    c.toneDeltaPair = [a, b, polarity, stayTogether](S) {
      // primaryFixed at 90 and primaryFixedDim at 80 meet this gap of 10 exactly, so neither moves
      // for it. The 90 counts as nearer in a light scheme and the 80 in a dark one.
      return ToneDeltaPair{&a(), &b(), 10.0, polarity, stayTogether};
    };
    return *this;
  }
  DynamicColor build() { return std::move(c); }
};

DynamicColor::RoleRef highest() {
  return [](S s) { return M::highestSurface(s); };
}
// Stores only the function pointer, so naming a role here does not build it.
DynamicColor::RoleRef ref(const DynamicColor& (*role)()) {
  return [role](S) { return &role(); };
}

// Light tone, dark tone.
std::function<double(S)> tones(double light, double dark) {
  return [light, dark](S s) { return s.isDark() ? dark : light; };
}
// The tone is a starting point once a role has a background. At contrast level 1 on a light
// scheme, primaryFixed at 90 has a ratio of about 1.5 against surfaceDim at 75, below the 4.5 of
// kContainer, so getTone replaces it.
std::function<double(S)> fixed(double tone) {
  return [tone](S) { return tone; };
}
// A tone that moves with the contrast level: on light schemes from the first
// curve, on dark ones from the second.
std::function<double(S)> curved(ContrastCurve light, ContrastCurve dark) {
  // ContrastCurve holds tones here, not ratios, and only its interpolation is reused. For
  // surfaceDim on a light scheme, level 0.25 lies halfway between 87 and 80 and gives 83.5.
  return [light, dark](S s) {
    return s.isDark() ? dark.get(s.contrastLevel()) : light.get(s.contrastLevel());
  };
}
std::function<double(S)> keyTone(const TonalPalette& (*palette)(S)) {
  return [palette](S s) { return palette(s).keyColor().tone(); };
}

// 21 is the highest ratio there is, (100 + 5) / (0 + 5), so at level 1 text ends up at tone 0 or
// 100. At level 0, onSurface at 10 on surfaceDim at 87 reaches about 12.2, above 7, and keeps its
// tone.
constexpr ContrastCurve kText{4.5, 7, 11, 21};
constexpr ContrastCurve kSoftText{3, 4.5, 7, 11};
// Stays at 7 from level 0.5 up, so accents are asked for no more there. At level 0 the margin is
// thin: primary at 40 on surfaceDim at 87 reaches about 4.6 against 4.5, so a small change to
// either tone can make getTone move primary.
constexpr ContrastCurve kAccent{3, 4.5, 7, 7};
// A ratio of 1 is met by every pair of tones, so at level 0 containers keep their preferred tone.
// Below 0 getTone solves for the ratio instead, and 1 then lands 0.4 from the background:
// primaryContainer becomes 86.6 on surfaceDim at 87.
constexpr ContrastCurve kContainer{1, 1, 3, 4.5};

}  // namespace

// Picks the surface that leaves content the least contrast. At level 0 surfaceDim at 87 is the
// darkest of the light surfaces, and surfaceBright at 24 is lighter than the dark surface
// containers, which end at 22. Neither has a background of its own, so resolving them ends the
// recursion in getTone.
const DynamicColor* MaterialDynamicColors::highestSurface(S s) {
  return s.isDark() ? &surfaceBright() : &surfaceDim();
}

// Each accessor builds its role on the first call and returns the same object afterwards, so its
// address is stable; ref, the pairs and all() depend on that. Braced lists such as {3, 3, 4.5, 7}
// can be passed because they sit inside a call's parentheses, which hide their commas from the
// preprocessor.
#define VELKIRA_ROLE(fn, expr)                      \
  const DynamicColor& MaterialDynamicColors::fn() { \
    static const DynamicColor c = (expr).build();   \
    return c;                                       \
  }

VELKIRA_ROLE(primaryPaletteKeyColor, Role("primaryPaletteKeyColor", primaryP, keyTone(primaryP)))
VELKIRA_ROLE(secondaryPaletteKeyColor,
             Role("secondaryPaletteKeyColor", secondaryP, keyTone(secondaryP)))
VELKIRA_ROLE(tertiaryPaletteKeyColor,
             Role("tertiaryPaletteKeyColor", tertiaryP, keyTone(tertiaryP)))
VELKIRA_ROLE(neutralPaletteKeyColor, Role("neutralPaletteKeyColor", neutralP, keyTone(neutralP)))
VELKIRA_ROLE(neutralVariantPaletteKeyColor,
             Role("neutralVariantPaletteKeyColor", neutralVariantP, keyTone(neutralVariantP)))

// Surfaces.
VELKIRA_ROLE(background, Role("background", neutralP, tones(98, 6)).asBackground())
VELKIRA_ROLE(onBackground,
             Role("onBackground", neutralP, tones(10, 90)).on(ref(background), {3, 3, 4.5, 7}))
VELKIRA_ROLE(surface, Role("surface", neutralP, tones(98, 6)).asBackground())
VELKIRA_ROLE(surfaceDim,
             Role("surfaceDim", neutralP, curved({87, 87, 80, 75}, {6, 6, 6, 6})).asBackground())
VELKIRA_ROLE(
    surfaceBright,
    Role("surfaceBright", neutralP, curved({98, 98, 98, 98}, {24, 24, 29, 34})).asBackground())
VELKIRA_ROLE(surfaceContainerLowest,
             Role("surfaceContainerLowest", neutralP, curved({100, 100, 100, 100}, {4, 4, 2, 0}))
                 .asBackground())
VELKIRA_ROLE(surfaceContainerLow,
             Role("surfaceContainerLow", neutralP, curved({96, 96, 96, 95}, {10, 10, 11, 12}))
                 .asBackground())
VELKIRA_ROLE(
    surfaceContainer,
    Role("surfaceContainer", neutralP, curved({94, 94, 92, 90}, {12, 12, 16, 20})).asBackground())
VELKIRA_ROLE(surfaceContainerHigh,
             Role("surfaceContainerHigh", neutralP, curved({92, 92, 88, 85}, {17, 17, 21, 25}))
                 .asBackground())
VELKIRA_ROLE(surfaceContainerHighest,
             Role("surfaceContainerHighest", neutralP, curved({90, 90, 84, 80}, {22, 22, 26, 30}))
                 .asBackground())
VELKIRA_ROLE(onSurface, Role("onSurface", neutralP, tones(10, 90)).on(highest(), kText))
VELKIRA_ROLE(surfaceVariant, Role("surfaceVariant", neutralVariantP, tones(90, 30)).asBackground())
VELKIRA_ROLE(onSurfaceVariant,
             Role("onSurfaceVariant", neutralVariantP, tones(30, 80)).on(highest(), kSoftText))
VELKIRA_ROLE(inverseSurface, Role("inverseSurface", neutralP, tones(20, 90)))
VELKIRA_ROLE(inverseOnSurface,
             Role("inverseOnSurface", neutralP, tones(95, 20)).on(ref(inverseSurface), kText))
VELKIRA_ROLE(outline,
             Role("outline", neutralVariantP, tones(50, 60)).on(highest(), {1.5, 3, 4.5, 7}))
VELKIRA_ROLE(outlineVariant,
             Role("outlineVariant", neutralVariantP, tones(80, 30)).on(highest(), kContainer))
VELKIRA_ROLE(shadow, Role("shadow", neutralP, fixed(0)))
VELKIRA_ROLE(scrim, Role("scrim", neutralP, fixed(0)))
VELKIRA_ROLE(surfaceTint, Role("surfaceTint", primaryP, tones(40, 80)).asBackground())

// Accents and their containers.
VELKIRA_ROLE(primary,
             Role("primary", primaryP, tones(40, 80))
                 .asBackground()
                 .on(highest(), kAccent)
                 .pairedWith(&M::primaryContainer, &M::primary, TonePolarity::nearer, false))
VELKIRA_ROLE(onPrimary, Role("onPrimary", primaryP, tones(100, 20)).on(ref(primary), kText))
VELKIRA_ROLE(primaryContainer,
             Role("primaryContainer", primaryP, tones(90, 30))
                 .asBackground()
                 .on(highest(), kContainer)
                 .pairedWith(&M::primaryContainer, &M::primary, TonePolarity::nearer, false))
VELKIRA_ROLE(onPrimaryContainer, Role("onPrimaryContainer", primaryP, tones(30, 90))
                                     .on(ref(primaryContainer), kSoftText))
VELKIRA_ROLE(inversePrimary,
             Role("inversePrimary", primaryP, tones(80, 40)).on(ref(inverseSurface), kAccent))

VELKIRA_ROLE(secondary,
             Role("secondary", secondaryP, tones(40, 80))
                 .asBackground()
                 .on(highest(), kAccent)
                 .pairedWith(&M::secondaryContainer, &M::secondary, TonePolarity::nearer, false))
VELKIRA_ROLE(onSecondary, Role("onSecondary", secondaryP, tones(100, 20)).on(ref(secondary), kText))
VELKIRA_ROLE(secondaryContainer,
             Role("secondaryContainer", secondaryP, tones(90, 30))
                 .asBackground()
                 .on(highest(), kContainer)
                 .pairedWith(&M::secondaryContainer, &M::secondary, TonePolarity::nearer, false))
VELKIRA_ROLE(onSecondaryContainer, Role("onSecondaryContainer", secondaryP, tones(30, 90))
                                       .on(ref(secondaryContainer), kSoftText))

VELKIRA_ROLE(tertiary,
             Role("tertiary", tertiaryP, tones(40, 80))
                 .asBackground()
                 .on(highest(), kAccent)
                 .pairedWith(&M::tertiaryContainer, &M::tertiary, TonePolarity::nearer, false))
VELKIRA_ROLE(onTertiary, Role("onTertiary", tertiaryP, tones(100, 20)).on(ref(tertiary), kText))
VELKIRA_ROLE(tertiaryContainer,
             Role("tertiaryContainer", tertiaryP, tones(90, 30))
                 .asBackground()
                 .on(highest(), kContainer)
                 .pairedWith(&M::tertiaryContainer, &M::tertiary, TonePolarity::nearer, false))
VELKIRA_ROLE(onTertiaryContainer, Role("onTertiaryContainer", tertiaryP, tones(30, 90))
                                      .on(ref(tertiaryContainer), kSoftText))

VELKIRA_ROLE(error, Role("error", errorP, tones(40, 80))
                        .asBackground()
                        .on(highest(), kAccent)
                        .pairedWith(&M::errorContainer, &M::error, TonePolarity::nearer, false))
VELKIRA_ROLE(onError, Role("onError", errorP, tones(100, 20)).on(ref(error), kText))
VELKIRA_ROLE(errorContainer,
             Role("errorContainer", errorP, tones(90, 30))
                 .asBackground()
                 .on(highest(), kContainer)
                 .pairedWith(&M::errorContainer, &M::error, TonePolarity::nearer, false))
VELKIRA_ROLE(onErrorContainer,
             Role("onErrorContainer", errorP, tones(30, 90)).on(ref(errorContainer), kSoftText))

// Fixed roles: the same tones in light and dark.
VELKIRA_ROLE(primaryFixed,
             Role("primaryFixed", primaryP, fixed(90))
                 .asBackground()
                 .on(highest(), kContainer)
                 .pairedWith(&M::primaryFixed, &M::primaryFixedDim, TonePolarity::lighter, true))
VELKIRA_ROLE(primaryFixedDim,
             Role("primaryFixedDim", primaryP, fixed(80))
                 .asBackground()
                 .on(highest(), kContainer)
                 .pairedWith(&M::primaryFixed, &M::primaryFixedDim, TonePolarity::lighter, true))
VELKIRA_ROLE(onPrimaryFixed, Role("onPrimaryFixed", primaryP, fixed(10))
                                 .on(ref(primaryFixedDim), kText)
                                 .alsoOn(ref(primaryFixed)))
VELKIRA_ROLE(onPrimaryFixedVariant, Role("onPrimaryFixedVariant", primaryP, fixed(30))
                                        .on(ref(primaryFixedDim), kSoftText)
                                        .alsoOn(ref(primaryFixed)))
VELKIRA_ROLE(secondaryFixed, Role("secondaryFixed", secondaryP, fixed(90))
                                 .asBackground()
                                 .on(highest(), kContainer)
                                 .pairedWith(&M::secondaryFixed, &M::secondaryFixedDim,
                                             TonePolarity::lighter, true))
VELKIRA_ROLE(secondaryFixedDim, Role("secondaryFixedDim", secondaryP, fixed(80))
                                    .asBackground()
                                    .on(highest(), kContainer)
                                    .pairedWith(&M::secondaryFixed, &M::secondaryFixedDim,
                                                TonePolarity::lighter, true))
VELKIRA_ROLE(onSecondaryFixed, Role("onSecondaryFixed", secondaryP, fixed(10))
                                   .on(ref(secondaryFixedDim), kText)
                                   .alsoOn(ref(secondaryFixed)))
VELKIRA_ROLE(onSecondaryFixedVariant, Role("onSecondaryFixedVariant", secondaryP, fixed(30))
                                          .on(ref(secondaryFixedDim), kSoftText)
                                          .alsoOn(ref(secondaryFixed)))
VELKIRA_ROLE(tertiaryFixed,
             Role("tertiaryFixed", tertiaryP, fixed(90))
                 .asBackground()
                 .on(highest(), kContainer)
                 .pairedWith(&M::tertiaryFixed, &M::tertiaryFixedDim, TonePolarity::lighter, true))
VELKIRA_ROLE(tertiaryFixedDim,
             Role("tertiaryFixedDim", tertiaryP, fixed(80))
                 .asBackground()
                 .on(highest(), kContainer)
                 .pairedWith(&M::tertiaryFixed, &M::tertiaryFixedDim, TonePolarity::lighter, true))
VELKIRA_ROLE(onTertiaryFixed, Role("onTertiaryFixed", tertiaryP, fixed(10))
                                  .on(ref(tertiaryFixedDim), kText)
                                  .alsoOn(ref(tertiaryFixed)))
VELKIRA_ROLE(onTertiaryFixedVariant, Role("onTertiaryFixedVariant", tertiaryP, fixed(30))
                                         .on(ref(tertiaryFixedDim), kSoftText)
                                         .alsoOn(ref(tertiaryFixed)))

#undef VELKIRA_ROLE

const std::vector<const DynamicColor*>& MaterialDynamicColors::all() {
  // Kept by hand in the order of the definitions above, so a new role has to be added here too.
  // The first call builds every listed role that does not exist yet. They finish construction
  // before the vector does, so it is destroyed before them and its pointers hold for its whole
  // life.
  static const std::vector<const DynamicColor*> roles{&primaryPaletteKeyColor(),
                                                      &secondaryPaletteKeyColor(),
                                                      &tertiaryPaletteKeyColor(),
                                                      &neutralPaletteKeyColor(),
                                                      &neutralVariantPaletteKeyColor(),
                                                      &background(),
                                                      &onBackground(),
                                                      &surface(),
                                                      &surfaceDim(),
                                                      &surfaceBright(),
                                                      &surfaceContainerLowest(),
                                                      &surfaceContainerLow(),
                                                      &surfaceContainer(),
                                                      &surfaceContainerHigh(),
                                                      &surfaceContainerHighest(),
                                                      &onSurface(),
                                                      &surfaceVariant(),
                                                      &onSurfaceVariant(),
                                                      &inverseSurface(),
                                                      &inverseOnSurface(),
                                                      &outline(),
                                                      &outlineVariant(),
                                                      &shadow(),
                                                      &scrim(),
                                                      &surfaceTint(),
                                                      &primary(),
                                                      &onPrimary(),
                                                      &primaryContainer(),
                                                      &onPrimaryContainer(),
                                                      &inversePrimary(),
                                                      &secondary(),
                                                      &onSecondary(),
                                                      &secondaryContainer(),
                                                      &onSecondaryContainer(),
                                                      &tertiary(),
                                                      &onTertiary(),
                                                      &tertiaryContainer(),
                                                      &onTertiaryContainer(),
                                                      &error(),
                                                      &onError(),
                                                      &errorContainer(),
                                                      &onErrorContainer(),
                                                      &primaryFixed(),
                                                      &primaryFixedDim(),
                                                      &onPrimaryFixed(),
                                                      &onPrimaryFixedVariant(),
                                                      &secondaryFixed(),
                                                      &secondaryFixedDim(),
                                                      &onSecondaryFixed(),
                                                      &onSecondaryFixedVariant(),
                                                      &tertiaryFixed(),
                                                      &tertiaryFixedDim(),
                                                      &onTertiaryFixed(),
                                                      &onTertiaryFixedVariant()};
  return roles;
}

}  // namespace velkira_material
