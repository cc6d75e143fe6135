/*
 * Supplies the layout tokens of a device profile from compiled rows or from JSON, and writes them
 * back. builtIn picks a row by profile and fromRow copies it into a config. The two-argument
 * fromJson builds a fresh config field by field, taking the fallback's value where the JSON gives
 * none, so a caller can pass a built-in row as fallback and override single tokens.
 */
#include "velkira/src/config/velkira_device_profile_config.h"

using namespace velkira_config;

namespace {

// The rows below fill this by position, so the member order is part of their meaning: swapping two
// neighbouring doubles, such as font and icon, still compiles but exchanges the two scales in
// every row.
struct Row {
  bool orientation, pinning;
  std::optional<int64_t> footer, header;
  bool centre;
  double spacing, font, icon, button, width;
  VelkiraSideBarAlignment align;
  int64_t grid;
  bool docked, compact;
  std::optional<double> footerHeight;
  double gap;
};

VelkiraDeviceProfileConfig fromRow(const Row& r) {
  VelkiraDeviceProfileConfig c;
  c.allowOrientationChange = r.orientation;
  c.allowPinning = r.pinning;
  c.maxVisibleFooterItems = r.footer;
  c.maxVisibleHeaderIcons = r.header;
  c.centerFooterItems = r.centre;
  c.spacingFactor = r.spacing;
  c.fontScale = r.font;
  c.iconScale = r.icon;
  c.buttonHeight = r.button;
  c.sideBarWidth = r.width;
  // The same for all rows, so it has no column. A config built without a row starts at left
  // instead.
  c.sideBarPosition = VelkiraSideBarPosition::right;
  c.sideBarAlignment = r.align;
  c.recommendedGridColumns = r.grid;
  c.preferDockedSideBar = r.docked;
  c.compactHeader = r.compact;
  c.footerHeight = r.footerHeight;
  c.paneGap = r.gap;
  return c;
}

}  // namespace

VelkiraDeviceProfileConfig VelkiraDeviceProfileConfig::builtIn(VelkiraDeviceProfile profile) {
  using A = VelkiraSideBarAlignment;
  // Marks an optional column as unset: for a maximum it means that no number is given, which
  // differs from 0.
  constexpr auto none = std::nullopt;
  switch (profile) {
    // Read by column, this row allows no orientation change and no pinning, has maxima of 3 footer
    // items and 2 header icons, no centring, spacing 0.85, font 0.9, icons 0.85, button height 42,
    // side bar width 48, centre alignment, 1 grid column, no docking, a compact header, no footer
    // height and a gap of 0.
    case VelkiraDeviceProfile::phoneLowResPortrait:
      return fromRow(
          {false, false, 3, 2, false, 0.85, 0.9, 0.85, 42, 48, A::center, 1, false, true, none, 0});
    case VelkiraDeviceProfile::phoneLowResLandscape:
      return fromRow(
          {false, false, 3, 2, false, 0.8, 0.85, 0.85, 38, 48, A::center, 2, false, true, none, 0});
    case VelkiraDeviceProfile::phoneHighResPortrait:
      return fromRow(
          {false, false, 5, 4, false, 1.0, 1.0, 1.0, 48, 56, A::center, 1, false, false, none, 0});
    case VelkiraDeviceProfile::phoneHighResLandscape:
      return fromRow(
          {false, false, 5, 4, false, 0.9, 0.95, 0.95, 44, 56, A::center, 2, false, true, none, 0});
    case VelkiraDeviceProfile::tabletPortrait:
      return fromRow({true, false, 5, none, false, 1.1, 1.05, 1.1, 52, 64, A::center, 2, false,
                      false, none, 0});
    case VelkiraDeviceProfile::tabletLandscape:
      return fromRow({true, true, none, none, true, 1.15, 1.1, 1.15, 56, 72, A::center, 3, true,
                      false, none, 0});
    case VelkiraDeviceProfile::desktopPortrait:
      return fromRow({true, true, none, none, true, 1.15, 1.1, 1.15, 52, 72, A::top, 2, false,
                      false, none, 0});
    case VelkiraDeviceProfile::desktopLandscape:
      return fromRow(
          {true, true, none, none, true, 1.25, 1.15, 1.2, 56, 80, A::top, 4, true, false, none, 0});
    // The only row with a footer height and a pane gap above 0, namely 60 and 12.
    case VelkiraDeviceProfile::largeDesktopLandscape:
      return fromRow({true, true, none, none, true, 1.35, 1.2, 1.25, 58, 88, A::top, 5, true, false,
                      60.0, 12});
  }
  // Reached only by a value outside the enumerators; it gives the generic defaults.
  return VelkiraDeviceProfileConfig();
}

VelkiraDeviceProfileConfig VelkiraDeviceProfileConfig::fromJson(const VelkiraJson& json) {
  return fromJson(json, VelkiraDeviceProfileConfig());
}

namespace {

// A key that is present decides, and its null clears; a missing key keeps fallback.
std::optional<double> clearableNumber(const VelkiraJson& json, const char* key,
                                      const std::optional<double>& fallback) {
  // Three cases over a fallback of 60: {} keeps 60, {"footerHeight": null} gives no value, and
  // {"footerHeight": 48} gives 48. The null test comes before asNumber so that a null clears the
  // value and is not read as a number.
  const auto* v = valueOf(json, key);
  if (!v) return fallback;
  if (v->is_null()) return std::nullopt;
  return asNumber(*v, key);
}

}  // namespace

VelkiraDeviceProfileConfig VelkiraDeviceProfileConfig::fromJson(
    const VelkiraJson& json, const VelkiraDeviceProfileConfig& fallback) {
  VelkiraDeviceProfileConfig c;
  c.allowOrientationChange =
      readBool(json, {"allowOrientationChange"}, fallback.allowOrientationChange);
  c.allowPinning = readBool(json, {"allowPinning"}, fallback.allowPinning);
  c.maxVisibleFooterItems =
      clearableInteger(json, "maxVisibleFooterItems", fallback.maxVisibleFooterItems);
  c.maxVisibleHeaderIcons =
      clearableInteger(json, "maxVisibleHeaderIcons", fallback.maxVisibleHeaderIcons);
  c.centerFooterItems = readBool(json, {"centerFooterItems"}, fallback.centerFooterItems);
  c.spacingFactor = readNumber(json, {"spacingFactor"}, fallback.spacingFactor);
  c.fontScale = readNumber(json, {"fontScale"}, fallback.fontScale);
  c.iconScale = readNumber(json, {"iconScale"}, fallback.iconScale);
  c.buttonHeight = readNumber(json, {"buttonHeight"}, fallback.buttonHeight);
  c.sideBarWidth = readNumber(json, {"sideBarWidth"}, fallback.sideBarWidth);
  if (auto position = firstValue(json, {"sideBarPosition"})) {
    // Exactly "right"; anything else, "Right" included, is the left side.
    c.sideBarPosition =
        (position.value->is_string() && position.value->get<std::string>() == "right")
            ? VelkiraSideBarPosition::right
            : VelkiraSideBarPosition::left;
  } else {
    c.sideBarPosition = fallback.sideBarPosition;
  }
  // Starts from the fallback so that a missing, non-text or unknown value leaves it in place.
  // Unlike the position above, the text is lower-cased first, so "Top" counts and "spaceBetween"
  // is compared as "spacebetween"; names added here must be written in lower case.
  c.sideBarAlignment = fallback.sideBarAlignment;
  if (const auto* alignment = valueOf(json, "sideBarAlignment");
      alignment && alignment->is_string()) {
    auto name = lowerCase(alignment->get<std::string>());
    if (name == "top") c.sideBarAlignment = VelkiraSideBarAlignment::top;
    if (name == "bottom") c.sideBarAlignment = VelkiraSideBarAlignment::bottom;
    if (name == "center") c.sideBarAlignment = VelkiraSideBarAlignment::center;
    if (name == "spacebetween" || name == "split")
      c.sideBarAlignment = VelkiraSideBarAlignment::spaceBetween;
  }
  c.recommendedGridColumns =
      readInteger(json, {"recommendedGridColumns"}, fallback.recommendedGridColumns);
  c.preferDockedSideBar = readBool(json, {"preferDockedSideBar"}, fallback.preferDockedSideBar);
  c.compactHeader = readBool(json, {"compactHeader"}, fallback.compactHeader);
  c.footerHeight = clearableNumber(json, "footerHeight", fallback.footerHeight);
  c.paneGap = readNumber(json, {"paneGap"}, fallback.paneGap);
  const auto* custom = valueOf(json, "customProperties");
  // An object replaces the fallback's properties whole; keys are not merged, so {"a": 1} drops
  // whatever else the fallback held.
  c.customProperties = (custom && custom->is_object()) ? *custom : fallback.customProperties;
  return c;
}

VelkiraJson VelkiraDeviceProfileConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["allowOrientationChange"] = allowOrientationChange;
  j["allowPinning"] = allowPinning;
  // An unset maximum leaves no key, and reading that output over a fallback with a maximum keeps
  // the fallback's.
  if (maxVisibleFooterItems) j["maxVisibleFooterItems"] = *maxVisibleFooterItems;
  if (maxVisibleHeaderIcons) j["maxVisibleHeaderIcons"] = *maxVisibleHeaderIcons;
  j["centerFooterItems"] = centerFooterItems;
  j["spacingFactor"] = spacingFactor;
  j["fontScale"] = fontScale;
  j["iconScale"] = iconScale;
  j["buttonHeight"] = buttonHeight;
  j["sideBarWidth"] = sideBarWidth;
  j["sideBarPosition"] = nameOf(sideBarPosition);
  j["sideBarAlignment"] = nameOf(sideBarAlignment);
  j["recommendedGridColumns"] = recommendedGridColumns;
  j["preferDockedSideBar"] = preferDockedSideBar;
  j["compactHeader"] = compactHeader;
  if (footerHeight) j["footerHeight"] = *footerHeight;
  j["paneGap"] = paneGap;
  j["customProperties"] = customProperties;
  return j;
}
