/*
 * Holds the logo's choices that need no widget: its corner radius and the ordered list of assets
 * to try.
 */
#include "velkira/src/ui/widgets/velkira_logo_spec.h"

#include <algorithm>

#include "velkira/src/data/velkira_framework_link.h"

double VelkiraLogoSpec::cornerRadius() const {
  // Size 50 gives 14; size 10 is raised from 2.8 to 4, and size 100 is held at 24.
  return std::clamp(0.28 * size, 4.0, 24.0);
}

std::vector<std::string> VelkiraLogoSpec::assetCandidates(
    bool darkScheme, const VelkiraAppBranding* branding) const {
  // An empty string counts as not set, so it falls through to the next source.
  auto given = [](const std::optional<std::string>& a) { return a && !a->empty(); };
  std::string chosen;
  std::string fallback = logoAsset.value_or("");
  if (darkScheme && given(logoAssetDark)) {
    chosen = *logoAssetDark;
  } else if (!darkScheme && given(logoAssetLight)) {
    chosen = *logoAssetLight;
  } else if (given(logoAsset)) {
    chosen = *logoAsset;
  } else if (branding) {
    chosen = branding->resolveLogoAsset(darkScheme);
    fallback = branding->logoAsset;
  }
  std::vector<std::string> out;
  if (chosen.empty()) return out;
  out.push_back(chosen);
  // With a dark asset D and a general asset A, a dark scheme yields D, A; with A alone it yields
  // just A, not a second try of the same file.
  if (!fallback.empty() && fallback != chosen) out.push_back(fallback);
  return out;
}

VelkiraLogoSpec VelkiraLogoSpec::resolveAppLogo(double size, bool showGlow, bool showShadow) {
  VelkiraLogoSpec spec;
  spec.size = size;
  spec.showGlow = showGlow;
  spec.showShadow = showShadow;
  if (VelkiraFrameworkLink::isInitialized()) {
    const VelkiraAppBranding& b = VelkiraFrameworkLink::config().branding;
    spec.logoAsset = b.logoAsset;
    spec.logoAssetLight = b.logoAssetLight;
    spec.logoAssetDark = b.logoAssetDark;
  }
  return spec;
}
