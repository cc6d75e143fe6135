#pragma once
// What a logo shows, decided without drawing: its corner radius, whether it
// casts shadows, and which image assets it tries in order before it falls back
// to the painted insignia.
#include <optional>
#include <string>
#include <vector>

#include "velkira/src/config/velkira_app_branding.h"
#include "velkira/src/ui/theme/velkira_color.h"

struct VelkiraLogoSpec {
  double size = 24;
  std::optional<std::string> logoAsset;
  std::optional<std::string> logoAssetLight;
  std::optional<std::string> logoAssetDark;
  std::optional<VelkiraColor> color;  // none: the scheme's primary
  std::optional<bool> showShadow;     // none: on from size 40
  bool showGlow = false;

  // 0.28 x size, clamped to [4, 24].
  double cornerRadius() const;
  bool shadowsOn() const { return showShadow.value_or(size >= 40); }

  // The image assets to try, in order (at most the chosen one and a different
  // fallback); empty means the insignia. branding is the initialised
  // framework's, none before initialisation.
  std::vector<std::string> assetCandidates(bool darkScheme,
                                           const VelkiraAppBranding* branding) const;

  // The application's logo: with the branding's three assets once the
  // framework is initialised, else none (the insignia).
  static VelkiraLogoSpec resolveAppLogo(double size, bool showGlow = false,
                                        bool showShadow = false);
};
