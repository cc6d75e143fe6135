// A logo's radius, shadows and the assets it tries, without drawing.
#include "velkira/src/ui/widgets/velkira_logo_spec.h"

#include <gtest/gtest.h>

#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/velkira_framework_link.h"

namespace {

TEST(LogoSpecTest, RadiusIsClampedAndShadowsStartAt40) {
  struct Row {
    double size, radius;
    bool shadows;
  } rows[] = {{100, 24, true}, {10, 4, false}, {50, 14, true}, {28, 7.84, false}, {40, 11.2, true}};
  for (const Row& r : rows) {
    VelkiraLogoSpec s;
    s.size = r.size;
    EXPECT_NEAR(s.cornerRadius(), r.radius, 1e-9) << r.size;
    EXPECT_EQ(s.shadowsOn(), r.shadows) << r.size;
  }
  VelkiraLogoSpec forced;
  forced.size = 80;
  forced.showShadow = false;
  EXPECT_FALSE(forced.shadowsOn());
}

TEST(LogoSpecTest, AssetOrderByBrightnessWithOneFallback) {
  VelkiraLogoSpec s;
  s.logoAsset = "a.png";
  s.logoAssetLight = "light.png";
  s.logoAssetDark = "dark.png";
  EXPECT_EQ(s.assetCandidates(false, nullptr), (std::vector<std::string>{"light.png", "a.png"}));
  EXPECT_EQ(s.assetCandidates(true, nullptr), (std::vector<std::string>{"dark.png", "a.png"}));
  s.logoAssetLight = "";
  EXPECT_EQ(s.assetCandidates(false, nullptr), (std::vector<std::string>{"a.png"}));

  VelkiraLogoSpec bare;  // no assets and no framework: the insignia
  EXPECT_TRUE(bare.assetCandidates(false, nullptr).empty());
  // The initialised framework's branding, its default asset as the fallback.
  VelkiraAppBranding branding;
  EXPECT_EQ(
      bare.assetCandidates(false, &branding),
      (std::vector<std::string>{"assets/icons/app_icon_light.png", "assets/icons/app_icon.png"}));
}

TEST(LogoSpecTest, ResolveAppLogoTakesTheBrandingOnlyOnceInitialised) {
  VelkiraFrameworkLink::reset();
  VelkiraLogoSpec before = VelkiraLogoSpec::resolveAppLogo(24);
  EXPECT_FALSE(before.logoAsset);
  EXPECT_FALSE(before.shadowsOn());  // false unless asked, whatever the size
  EXPECT_FALSE(VelkiraLogoSpec::resolveAppLogo(80).shadowsOn());

  VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(VelkiraConfig::defaults()));
  VelkiraLogoSpec after = VelkiraLogoSpec::resolveAppLogo(80, true, true);
  EXPECT_EQ(after.logoAsset, "assets/icons/app_icon.png");
  EXPECT_TRUE(after.showGlow);
  EXPECT_TRUE(after.shadowsOn());
  VelkiraFrameworkLink::reset();
}

}  // namespace
