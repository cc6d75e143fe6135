#include "velkira/src/ui/widgets/velkira_splash_texts.h"

#include "velkira/src/data/velkira_framework_link.h"

namespace {

std::optional<std::string> nonEmpty(const std::optional<std::string>& s) {
  return s && !s->empty() ? s : std::nullopt;
}

}  // namespace

VelkiraSplashTexts VelkiraSplashTexts::compute(const VelkiraAppBranding* branding,
                                               const std::string& appName) {
  if (!branding)
    return {"Ostrane Velkira", std::nullopt, std::nullopt, "Powered by Ostrane Velkira"};
  return {appName, nonEmpty(branding->tagline), nonEmpty(branding->versionText),
          nonEmpty(branding->footerText)};
}

VelkiraSplashTexts VelkiraSplashTexts::current() {
  if (!VelkiraFrameworkLink::isInitialized()) return compute(nullptr, "");
  const auto& config = VelkiraFrameworkLink::config();
  return compute(&config.branding, config.appName);
}
