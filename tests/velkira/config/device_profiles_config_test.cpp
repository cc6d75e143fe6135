// Device tokens, match rules, definitions and the "devices" section reader.
#include <gtest/gtest.h>

#include "velkira/src/config/velkira_devices_config.h"

namespace {

using P = VelkiraDeviceProfile;

// The text is the enclosing object with its "devices" key, not the section alone, which is why
// error paths below start with "devices". Without a fallback the built-in profiles act as the
// base.
VelkiraDevicesConfig parseDevices(const char* text,
                                  const std::map<P, VelkiraDeviceProfileConfig>& fallback = {}) {
  return VelkiraDevicesConfig::fromJson(VelkiraJson::parse(text), {}, fallback);
}

TEST(DeviceProfilesConfigTest, TokenReader) {
  // The base must have a footer limit, 3 here, or the null below would have nothing to clear.
  VelkiraDeviceProfileConfig base = VelkiraDeviceProfileConfig::builtIn(P::phoneLowResPortrait);
  EXPECT_EQ(base.maxVisibleFooterItems, 3);
  // A null clears the limit, while a missing key keeps the base's value. Names are matched
  // exactly, so "Right" isn't taken as right; "split" is accepted as another spelling of
  // spaceBetween.
  auto cleared = VelkiraDeviceProfileConfig::fromJson(
      VelkiraJson::parse(
          R"({"maxVisibleFooterItems": null, "fontScale": 2, "sideBarPosition": "Right", "sideBarAlignment": "split"})"),
      base);
  EXPECT_EQ(cleared.maxVisibleFooterItems, std::nullopt);
  EXPECT_EQ(cleared.maxVisibleHeaderIcons, 2);  // missing: the fallback's
  EXPECT_DOUBLE_EQ(cleared.fontScale, 2.0);
  EXPECT_EQ(cleared.sideBarPosition, VelkiraSideBarPosition::left);
  EXPECT_EQ(cleared.sideBarAlignment, VelkiraSideBarAlignment::spaceBetween);
  EXPECT_DOUBLE_EQ(cleared.spacingFactor, 0.85);

  // An alignment of the wrong type falls back to center without an error. Numbers and flags are
  // stricter, as the two throwing cases at the end show.
  auto right =
      VelkiraDeviceProfileConfig::fromJson({{"sideBarPosition", "right"}, {"sideBarAlignment", 3}});
  EXPECT_EQ(right.sideBarPosition, VelkiraSideBarPosition::right);
  EXPECT_EQ(right.sideBarAlignment, VelkiraSideBarAlignment::center);

  // The writer's form reads back to the same tokens.
  for (auto profile : kVelkiraDeviceProfiles) {
    auto written = VelkiraDeviceProfileConfig::builtIn(profile).toJson();
    EXPECT_EQ(VelkiraDeviceProfileConfig::fromJson(written).toJson(), written) << nameOf(profile);
  }
  auto large = VelkiraDeviceProfileConfig::builtIn(P::largeDesktopLandscape).toJson();
  EXPECT_EQ(large["sideBarAlignment"], "top");
  EXPECT_EQ(large["footerHeight"], 60.0);
  // The writer leaves the key out for this profile instead of writing null.
  EXPECT_FALSE(large.contains("maxVisibleFooterItems"));

  EXPECT_THROW(VelkiraDeviceProfileConfig::fromJson({{"recommendedGridColumns", 2.5}}),
               VelkiraConfigError);
  EXPECT_THROW(VelkiraDeviceProfileConfig::fromJson({{"compactHeader", "yes"}}),
               VelkiraConfigError);
}

TEST(DeviceProfilesConfigTest, MatchRule) {
  // The arguments of matches are the portrait flag, inches and pixel ratio, then a fourth number
  // that this rule doesn't limit. With 7 to 10 inches and a ratio up to 1.25, both edges pass,
  // while 10.01 inches or a ratio of 1.5 fails.
  auto rule = VelkiraDeviceMatchRule::fromJson(VelkiraJson::parse(
      R"({"minInches": 7, "maxInches": 10, "maxDpr": 1.25, "orientation": "landscape"})"));
  EXPECT_TRUE(rule.matches(false, 10, 1.0, 720));  // bounds are inclusive
  EXPECT_TRUE(rule.matches(false, 7, 1.25, 720));
  EXPECT_FALSE(rule.matches(true, 9, 1.0, 720));  // portrait
  EXPECT_FALSE(rule.matches(false, 10.01, 1.0, 720));
  EXPECT_FALSE(rule.matches(false, 9, 1.5, 720));
  // "Portrait" with a capital isn't recognised and sets no restriction, so a landscape device
  // still matches.
  EXPECT_TRUE(
      VelkiraDeviceMatchRule::fromJson({{"orientation", "Portrait"}}).matches(false, 1, 1, 1));
  EXPECT_TRUE(VelkiraDeviceMatchRule().matches(true, 100, 3, 10));
  EXPECT_EQ(rule.toJson().dump(),
            R"({"minInches":7.0,"maxInches":10.0,"maxDpr":1.25,"orientation":"landscape"})");
  EXPECT_THROW(VelkiraDeviceMatchRule::fromJson({{"minDpr", "1"}}), VelkiraConfigError);
}

TEST(DeviceProfilesConfigTest, ListFormReadsOverridesOverTheBase) {
  // The list gives two results: a definition per object entry, and a token set for each entry
  // named after a known profile. The bare 7 is skipped, which leaves 3 definitions, and "kiosk" is
  // no profile, which leaves 2 token sets.
  auto config = parseDevices(R"({"devices": [
      {"name": "desktopLandscape", "tokens": {"fontScale": 1.3},
       "overrides": {"ui": {
          "headerBar": {"compact": true, "maxVisibleActions": 3},
          "footerBar": {"maxVisibleItems": null, "defaultHeight": 99},
          "sideActionBar": {"defaultPosition": "Left", "alignment": "space_between", "defaultWidth": 70},
          "workspace": {"allowPinning": false, "paneGap": 50}},
        "display": {"allowUserOrientationChange": false}}},
      {"name": "tabletLandscape", "overrides": {"ui": {"sideActionBar": {"defaultAlignment": "split"}}}},
      {"id": "kiosk", "label": "Kiosco"},
      7]})");
  ASSERT_EQ(config.devices.size(), 3u);
  // The entry has no "name", so its "id" serves as one.
  EXPECT_EQ(config.devices[2].name, "kiosk");
  EXPECT_EQ(config.devices[2].label, "Kiosco");
  ASSERT_EQ(config.deviceProfiles.size(), 2u);

  const auto& desktop = config.deviceProfiles.at(P::desktopLandscape);
  // Layers apply in order: the built-in row, then the entry's tokens, then its overrides. The font
  // scale comes from the tokens, the header limit of 3 from the overrides.
  EXPECT_DOUBLE_EQ(desktop.fontScale, 1.3);
  EXPECT_DOUBLE_EQ(desktop.spacingFactor, 1.25);  // the built-in row under the tokens
  EXPECT_TRUE(desktop.compactHeader);
  EXPECT_EQ(desktop.maxVisibleHeaderIcons, 3);
  EXPECT_EQ(desktop.maxVisibleFooterItems, std::nullopt);
  EXPECT_EQ(desktop.sideBarPosition, VelkiraSideBarPosition::left);
  EXPECT_EQ(desktop.sideBarAlignment, VelkiraSideBarAlignment::spaceBetween);
  EXPECT_DOUBLE_EQ(desktop.sideBarWidth, 70);
  EXPECT_FALSE(desktop.allowPinning);
  // Comes from the "display" group, beside "ui" and not inside it.
  EXPECT_FALSE(desktop.allowOrientationChange);
  // Not read in the list form: the base's values stay.
  EXPECT_EQ(desktop.footerHeight, std::nullopt);
  EXPECT_DOUBLE_EQ(desktop.paneGap, 0);

  // "split" is a token spelling only: the base's alignment stays.
  EXPECT_EQ(config.deviceProfiles.at(P::tabletLandscape).sideBarAlignment,
            VelkiraSideBarAlignment::center);
}

TEST(DeviceProfilesConfigTest, ListFormUsesTheFallbackBase) {
  std::map<P, VelkiraDeviceProfileConfig> fallback;
  // Built from plain defaults with two marked values. The entry has no tokens or overrides, so
  // finding 9 and 99 in the result shows that this set, not the built-in row, was the base.
  VelkiraDeviceProfileConfig custom;
  custom.paneGap = 9;
  custom.sideBarWidth = 99;
  fallback[P::tabletPortrait] = custom;
  auto config = parseDevices(R"({"devices": [{"name": "tabletPortrait"}]})", fallback);
  EXPECT_DOUBLE_EQ(config.deviceProfiles.at(P::tabletPortrait).paneGap, 9);
  EXPECT_DOUBLE_EQ(config.deviceProfiles.at(P::tabletPortrait).sideBarWidth, 99);
}

TEST(DeviceProfilesConfigTest, ObjectForm) {
  // The object form is keyed by profile name and accepts both "overrides" and "uiOverrides", with
  // the groups either directly inside or under a further "ui". Overrides are applied after tokens,
  // so the pane gap of 4 ends as 20. Here the workspace gap and the footer "height" are read,
  // while the list form ignores paneGap and defaultHeight.
  auto config = parseDevices(R"({"devices": {
      "largeDesktopLandscape": {"tokens": {"fontScale": 1.5, "paneGap": 4},
                                "capabilities": {"allowPinning": false},
                                "uiOverrides": {"footerBar": {"height": 70}, "ui": {"workspace": {"paneGap": 20}}}},
      "phoneLowResPortrait": {"overrides": {"workspace": {"allowPinning": true}}},
      "notAProfile": {"tokens": {"fontScale": 9}}}})");
  EXPECT_TRUE(config.devices.empty());
  // All nine profiles are present though only two valid ones are named: the others come from the
  // base, as tabletPortrait's 1.05 shows. The unknown name is dropped without an error.
  ASSERT_EQ(config.deviceProfiles.size(), 9u);
  const auto& large = config.deviceProfiles.at(P::largeDesktopLandscape);
  EXPECT_DOUBLE_EQ(large.fontScale, 1.5);
  EXPECT_FALSE(large.allowPinning);
  EXPECT_EQ(large.footerHeight, 70.0);
  EXPECT_DOUBLE_EQ(large.paneGap, 20);
  EXPECT_TRUE(config.deviceProfiles.at(P::phoneLowResPortrait).allowPinning);
  EXPECT_DOUBLE_EQ(config.deviceProfiles.at(P::tabletPortrait).fontScale, 1.05);
}

TEST(DeviceProfilesConfigTest, OtherValuesAndErrors) {
  // A section that is neither a list nor an object gives an empty configuration and no error.
  auto other = parseDevices(R"({"devices": 5})");
  EXPECT_TRUE(other.devices.empty());
  EXPECT_TRUE(other.deviceProfiles.empty());
  // The path names each step down to the bad value, with the list position as a number.
  // ADD_FAILURE catches the case where nothing is thrown, which would otherwise pass unnoticed.
  try {
    parseDevices(R"({"devices": [{"name": "tabletPortrait", "tokens": {"fontScale": "big"}}]})");
    ADD_FAILURE() << "no error";
  } catch (const VelkiraConfigError& e) {
    EXPECT_EQ(e.path(), "devices.0.tokens.fontScale");
  }
  try {
    // "match" must be an object, and this is enforced even though "x" isn't a known profile.
    parseDevices(R"({"devices": [{"name": "x", "match": []}]})");
    ADD_FAILURE() << "no error";
  } catch (const VelkiraConfigError& e) {
    EXPECT_EQ(e.path(), "devices.0.match");
  }
}

TEST(DeviceProfilesConfigTest, MatchDevice) {
  auto config = parseDevices(R"({"devices": [
      {"name": "off", "enabled": false, "match": {}},
      {"name": "small", "match": {"maxInches": 7}},
      {"name": "big", "match": {"minInches": 7}}]})");
  // Here the pixel ratio comes before the inches, the reverse of VelkiraDeviceMatchRule::matches,
  // and swapping two numbers would still compile. "off" has an empty rule that fits any device but
  // is skipped because it is disabled.
  EXPECT_EQ(VelkiraDevicesConfig::matchDevice(config.devices, false, 1, 9, 720)->name, "big");
  // 7 inches satisfies both "small" and "big", since bounds are inclusive; the earlier entry wins,
  // so list order decides overlaps.
  EXPECT_EQ(VelkiraDevicesConfig::matchDevice(config.devices, false, 1, 7, 720)->name, "small");
  // With every entry disabled a device is still returned, the first of the list. Only an empty
  // list gives no result.
  for (auto& d : config.devices) d.enabled = false;
  EXPECT_EQ(VelkiraDevicesConfig::matchDevice(config.devices, false, 1, 9, 720)->name, "off");
  EXPECT_FALSE(VelkiraDevicesConfig::matchDevice({}, false, 1, 9, 720));
}

}  // namespace
