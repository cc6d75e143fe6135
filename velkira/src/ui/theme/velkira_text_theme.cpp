/*
 * Lets callers walk the theme's text styles as a list, and sets one font family across a copy of
 * them.
 */
#include "velkira/src/ui/theme/velkira_text_theme.h"

// The pointers refer to this object's own members, so the theme must outlive the array and must
// not be moved meanwhile.
std::array<std::pair<const char*, const VelkiraTextStyle*>, 15> VelkiraTextTheme::styles() const {
  return {{{"displayLarge", &displayLarge},
           {"displayMedium", &displayMedium},
           {"displaySmall", &displaySmall},
           {"headlineLarge", &headlineLarge},
           {"headlineMedium", &headlineMedium},
           {"headlineSmall", &headlineSmall},
           {"titleLarge", &titleLarge},
           {"titleMedium", &titleMedium},
           {"titleSmall", &titleSmall},
           {"bodyLarge", &bodyLarge},
           {"bodyMedium", &bodyMedium},
           {"bodySmall", &bodySmall},
           {"labelLarge", &labelLarge},
           {"labelMedium", &labelMedium},
           {"labelSmall", &labelSmall}}};
}

VelkiraTextTheme VelkiraTextTheme::withFontFamily(const std::string& family) const {
  VelkiraTextTheme r = *this;
  for (VelkiraTextStyle* s :
       {&r.displayLarge, &r.displayMedium, &r.displaySmall, &r.headlineLarge, &r.headlineMedium,
        &r.headlineSmall, &r.titleLarge, &r.titleMedium, &r.titleSmall, &r.bodyLarge, &r.bodyMedium,
        &r.bodySmall, &r.labelLarge, &r.labelMedium, &r.labelSmall}) {
    // Replaces a family that was already set; size, weight, spacing and colour stay. A style
    // missing from the list above would keep its old family.
    s->fontFamily = family;
  }
  return r;
}
