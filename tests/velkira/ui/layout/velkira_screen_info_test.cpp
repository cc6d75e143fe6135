#include "velkira/src/ui/layout/velkira_screen_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "velkira/src/config/velkira_config.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/ui/layout/velkira_device_profile_manager.h"
#include "velkira/src/ui/layout/velkira_screen.h"
#include "velkira/src/ui/layout/velkira_screen_context_x.h"

namespace {

using P = VelkiraDeviceProfile;

std::shared_ptr<const VelkiraScreenInfo> classify(double w, double h, double dpr = 1.0) {
  return VelkiraScreenInfo::fromContext({w, h, dpr});
}

// Each test starts before the framework's start-up, in automatic mode.
class ScreenClassificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelkiraFrameworkLink::reset();
    VelkiraDeviceProfileManager::shared().resetForTesting();
  }
  void TearDown() override {
    VelkiraFrameworkLink::reset();
    VelkiraDeviceProfileManager::shared().resetForTesting();
  }
  // The framework started with the built-in configuration, or with its devices replaced.
  void startWithBuiltInConfiguration() {
    VelkiraFrameworkLink::publish(std::make_shared<VelkiraConfig>(VelkiraConfig::defaults()));
  }
  void startWithDevices(const VelkiraJson& devices) {
    VelkiraJson document = VelkiraConfig::defaults().toJson();
    document["devices"] = devices;
    VelkiraFrameworkLink::publish(
        std::make_shared<VelkiraConfig>(VelkiraConfig::fromJson(document)));
  }
};

TEST_F(ScreenClassificationTest, WindowClassBoundaries) {
  struct Row {
    double width;
    VelkiraWindowClass expected;
  } rows[] = {{599, VelkiraWindowClass::compact},
              {600, VelkiraWindowClass::medium},
              {839, VelkiraWindowClass::medium},
              {840, VelkiraWindowClass::expanded}};
  for (const auto& r : rows)
    EXPECT_EQ(classify(r.width, 700)->windowClass(), r.expected) << r.width;
}

TEST_F(ScreenClassificationTest, DensityBoundariesAndUnusableRatios) {
  struct Row {
    double ratio;
    VelkiraDensityCategory expected;
  } rows[] = {{1.0, VelkiraDensityCategory::low},     {1.25, VelkiraDensityCategory::low},
              {1.26, VelkiraDensityCategory::medium}, {1.75, VelkiraDensityCategory::medium},
              {2.5, VelkiraDensityCategory::high},    {2.51, VelkiraDensityCategory::ultra}};
  for (const auto& r : rows) {
    EXPECT_EQ(classify(800, 600, r.ratio)->densityCategory(), r.expected) << r.ratio;
  }
  for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    auto info = classify(800, 600, bad);
    EXPECT_EQ(info->devicePixelRatio(), 1.0) << bad;
    EXPECT_EQ(info->densityCategory(), VelkiraDensityCategory::low);
  }
}

struct DeviceRow {
  double width, height, ratio;
  VelkiraDeviceType type;
  P fallbackProfile;  // without device definitions
  P builtInProfile;   // with the nine built-in definitions
};

TEST_F(ScreenClassificationTest, DeviceTypeAndProfileWithAndWithoutDefinitions) {
  const DeviceRow rows[] = {
      // 9.18 inches: a desktop by its sides, a tablet by the first fitting definition.
      {1280, 720, 1, VelkiraDeviceType::desktop, P::desktopLandscape, P::tabletLandscape},
      {1920, 1080, 1, VelkiraDeviceType::desktop, P::desktopLandscape, P::desktopLandscape},
      {2560, 1440, 1, VelkiraDeviceType::desktop, P::largeDesktopLandscape,
       P::largeDesktopLandscape},
      // Exactly 15 inches is not a large desktop on the fallback path.
      {1920, 1440, 1, VelkiraDeviceType::desktop, P::desktopLandscape, P::desktopLandscape},
      // Exactly 10 inches (8 x 6): both tablet and desktop rules fit; the tablet comes first.
      {1280, 960, 1, VelkiraDeviceType::desktop, P::desktopLandscape, P::tabletLandscape},
      // Exactly 10 inches with a short side under 480: not a desktop by the diagonal.
      {1536, 448, 1, VelkiraDeviceType::phone, P::phoneLowResLandscape, P::tabletLandscape},
      // A square window is landscape.
      {1000, 1000, 1, VelkiraDeviceType::tabletLarge, P::tabletLandscape, P::tabletLandscape},
      {800, 1280, 1, VelkiraDeviceType::desktop, P::desktopPortrait, P::tabletPortrait},
      {1080, 1920, 1, VelkiraDeviceType::desktop, P::desktopPortrait, P::desktopPortrait},
      {600, 960, 1, VelkiraDeviceType::tabletCompact, P::tabletPortrait, P::tabletPortrait},
      {500, 1100, 1, VelkiraDeviceType::tabletCompact, P::tabletPortrait, P::tabletPortrait},
      // 6.99 inches: a phone; the high-resolution definition has no short-side limit.
      {500, 1000, 1, VelkiraDeviceType::phone, P::phoneLowResPortrait, P::phoneHighResPortrait},
      // Phones: high resolution needs more than low density, a 360 short side and 500 of height.
      {360, 640, 2, VelkiraDeviceType::phone, P::phoneHighResPortrait, P::phoneHighResPortrait},
      {360, 640, 1, VelkiraDeviceType::phone, P::phoneLowResPortrait, P::phoneLowResPortrait},
      {640, 360, 2, VelkiraDeviceType::phone, P::phoneLowResLandscape, P::phoneHighResLandscape},
      {800, 500, 2, VelkiraDeviceType::phone, P::phoneHighResLandscape, P::phoneHighResLandscape},
  };
  for (const auto& r : rows) {
    auto info = classify(r.width, r.height, r.ratio);
    EXPECT_EQ(info->deviceType(), r.type) << r.width << "x" << r.height;
    EXPECT_EQ(info->deviceProfile(), r.fallbackProfile) << r.width << "x" << r.height;
  }
  startWithBuiltInConfiguration();
  for (const auto& r : rows) {
    EXPECT_EQ(classify(r.width, r.height, r.ratio)->deviceProfile(), r.builtInProfile)
        << r.width << "x" << r.height << " with definitions";
  }
}

TEST_F(ScreenClassificationTest, DiagonalIgnoresThePixelRatio) {
  EXPECT_NEAR(classify(1280, 720)->diagonalInches(), 9.179, 0.001);
  EXPECT_EQ(classify(1280, 720, 2)->diagonalInches(), classify(1280, 720, 1)->diagonalInches());
  EXPECT_NEAR(classify(1920, 1080)->diagonalInches(), 13.77, 0.01);
  EXPECT_NEAR(classify(2560, 1440)->diagonalInches(), 18.36, 0.01);
}

TEST_F(ScreenClassificationTest, FantasyDeviceByTypeAndOrientation) {
  EXPECT_EQ(classify(1920, 1080)->fantasyDevice(), VelkiraDeviceFantasy::desktopStation);
  EXPECT_EQ(classify(600, 960)->fantasyDevice(), VelkiraDeviceFantasy::tabletFolio);
  EXPECT_EQ(classify(1000, 1000)->fantasyDevice(), VelkiraDeviceFantasy::tabletopArena);
  EXPECT_EQ(classify(360, 640)->fantasyDevice(), VelkiraDeviceFantasy::pocketHandheld);
  EXPECT_EQ(classify(640, 360)->fantasyDevice(), VelkiraDeviceFantasy::consoleDeck);
}

TEST_F(ScreenClassificationTest, DefinitionsDecideOnlyWhenTheyNameAProfile) {
  // Every definition disabled: the first still answers.
  startWithDevices(
      {{{"name", "desktopPortrait"}, {"enabled", false}, {"match", {{"maxInches", 1}}}},
       {{"name", "tabletLandscape"}, {"enabled", false}}});
  EXPECT_EQ(classify(1920, 1080)->deviceDefinition()->name, "desktopPortrait");
  EXPECT_EQ(classify(1920, 1080)->deviceProfile(), P::desktopPortrait);

  // Definitions that name no profile: the device type decides.
  startWithDevices({{{"name", "kiosk"}}});
  EXPECT_EQ(classify(1280, 720)->deviceDefinition()->name, "kiosk");
  EXPECT_EQ(classify(1280, 720)->deviceProfile(), P::desktopLandscape);

  // Names are compared exactly.
  startWithDevices({{{"name", "TabletLandscape"}}});
  EXPECT_EQ(classify(1920, 1080)->deviceProfile(), P::desktopLandscape);
}

TEST_F(ScreenClassificationTest, UpdatePublishesEveryInfoAndFantasyChangesOnly) {
  VelkiraScreen::updateFromContext({360, 640, 1});  // a pocket handheld to start from
  int infos = 0, fantasies = 0;
  auto a = VelkiraScreen::infoNotifier().addListener([&](const auto&, const auto&) { ++infos; });
  auto b = VelkiraScreen::fantasyDeviceNotifier().addListener([&](auto, auto) { ++fantasies; });
  auto first = VelkiraScreen::updateFromContext({1920, 1080, 1});
  auto second = VelkiraScreen::updateFromContext({1920, 1080, 1});
  EXPECT_NE(first, second);  // a new object each time
  EXPECT_EQ(VelkiraScreen::infoNotifier().state(), second);
  VelkiraScreen::updateFromContext({640, 360, 1});
  EXPECT_EQ(infos, 3);
  EXPECT_EQ(VelkiraScreen::fantasyDeviceNotifier().state(), VelkiraDeviceFantasy::consoleDeck);
  // desktopStation once, then consoleDeck: two changes for three updates.
  EXPECT_EQ(fantasies, 2);
}

TEST_F(ScreenClassificationTest, ContextGettersFollowTheActiveProfile) {
  using X = VelkiraScreenContextX;
  startWithBuiltInConfiguration();
  VelkiraScreenMetrics tablet{1280, 720, 1}, desktop{1920, 1080, 1}, large{2560, 1440, 1};
  EXPECT_TRUE(X::isTablet(tablet));
  EXPECT_FALSE(X::isTabletPortrait(tablet));
  EXPECT_FALSE(X::isDesktop(tablet));
  EXPECT_TRUE(X::isDesktop(desktop));
  EXPECT_FALSE(X::isDesktopPortrait(desktop));
  EXPECT_TRUE(X::isLargeDesktopLandscape(large));
  EXPECT_TRUE(X::isPhone({360, 640, 2}));
  EXPECT_TRUE(X::isTabletPortrait({600, 960, 1}));
  EXPECT_TRUE(X::isDesktopPortrait({1080, 1920, 1}));
  // The text scale comes from the profile's tokens.
  EXPECT_DOUBLE_EQ(X::deviceConfig(tablet).fontScale, 1.10);
  EXPECT_DOUBLE_EQ(X::deviceConfig(desktop).fontScale, 1.15);
  EXPECT_EQ(X::screenInfo(tablet)->windowClass(), VelkiraWindowClass::expanded);
  EXPECT_FALSE(X::isCompact(tablet));
  EXPECT_TRUE(X::isCompact({599, 800, 1}));
}

TEST_F(ScreenClassificationTest, PinningNeedsTheTokenAndRoomInAutomaticMode) {
  using X = VelkiraScreenContextX;
  // One definition that always fits and allows pinning.
  startWithDevices({{{"name", "desktopLandscape"}}});
  EXPECT_TRUE(X::allowPinning({600, 450, 1}));
  EXPECT_FALSE(X::allowPinning({599, 450, 1}));
  EXPECT_FALSE(X::allowPinning({600, 449, 1}));
  EXPECT_FALSE(X::allowPinning({1200, 440, 1}));
  // A profile without pinning refuses at any size.
  startWithDevices({{{"name", "tabletPortrait"}}});
  EXPECT_FALSE(X::allowPinning({1920, 1080, 1}));
}

}  // namespace
