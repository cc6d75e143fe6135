/*
 * Fills a theme from constants. The colours are set before the build, which reads them back from
 * the struct and takes its default options.
 */
#include "velkira/src/ui/theme/velkira_themes.h"

#include "velkira/src/ui/theme/velkira_theme.h"

VelkiraThemeData VelkiraThemes::glacierSky() {
  VelkiraThemeData t;
  t.id = "glacier_sky";
  t.name = "Cielo Glaciar";
  t.description = "Azul celeste cristalino y brisa polar";
  t.primaryColor = 0xFF24A1DE;
  t.secondaryColor = VelkiraColor(0xFF54A9EB);
  t.fontFamily = "Inter";
  t.borderRadiusValue = 12;
  t.isCustom = false;
  t.themeData = VelkiraTheme::build(VelkiraBrightness::light, t.primaryColor, t.secondaryColor);
  return t;
}
