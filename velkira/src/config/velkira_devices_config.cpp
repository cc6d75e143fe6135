/*
 * Builds the definition list and the per-profile tokens from the configuration's "devices" value,
 * and picks the definition for a window. A list element is parsed as a definition and, when its
 * name is a profile, goes through fromDefinition; an object entry of the keyed form goes through
 * fromEntry. Both start from baseOf and share readBarFields, which takes the bar sections from a
 * Sections value. The keyed form adds no definitions, so the fallback's list is used with it.
 */
#include "velkira/src/config/velkira_devices_config.h"

#include <string>

using namespace velkira_config;

namespace {

using ProfileMap = std::map<VelkiraDeviceProfile, VelkiraDeviceProfileConfig>;

// The caller's fallback map comes before the compiled row, so a profile missing from the map still
// has a full set of tokens.
VelkiraDeviceProfileConfig baseOf(const ProfileMap& fallback, VelkiraDeviceProfile profile) {
  auto it = fallback.find(profile);
  return it != fallback.end() ? it->second : VelkiraDeviceProfileConfig::builtIn(profile);
}

// The overrides' bar and workspace sections, shared by both forms.
struct Sections {
  // These point into JSON owned elsewhere, so a Sections must not outlive the object it was filled
  // from. The empty object as default lets the readers dereference without a null test.
  const VelkiraJson* headerBar = &emptyObject();
  const VelkiraJson* footerBar = &emptyObject();
  const VelkiraJson* sideActionBar = &emptyObject();
  const VelkiraJson* workspace = &emptyObject();
};

// The fields that both forms read the same way from the overrides.
void readBarFields(VelkiraDeviceProfileConfig& c, const Sections& s,
                   const VelkiraDeviceProfileConfig& base) {
  c.maxVisibleFooterItems = inSection("footerBar", [&] {
    return clearableInteger(*s.footerBar, "maxVisibleItems", base.maxVisibleFooterItems);
  });
  c.maxVisibleHeaderIcons = inSection("headerBar", [&] {
    return clearableInteger(*s.headerBar, "maxVisibleActions", base.maxVisibleHeaderIcons);
  });
  c.centerFooterItems = inSection(
      "footerBar", [&] { return readBool(*s.footerBar, {"centerItems"}, base.centerFooterItems); });
  inSection("sideActionBar", [&] {
    c.sideBarWidth = readNumber(*s.sideActionBar, {"defaultWidth"}, base.sideBarWidth);
    // Here the text is lower-cased and an unknown one keeps the base, so "Right" means right; in
    // the token reader of VelkiraDeviceProfileConfig the same text gives left.
    c.sideBarPosition = base.sideBarPosition;
    if (const auto* p = valueOf(*s.sideActionBar, "defaultPosition"); p && p->is_string()) {
      auto name = lowerCase(p->get<std::string>());
      if (name == "right") c.sideBarPosition = VelkiraSideBarPosition::right;
      if (name == "left") c.sideBarPosition = VelkiraSideBarPosition::left;
    }
    c.sideBarAlignment = base.sideBarAlignment;
    if (auto a = firstValue(*s.sideActionBar, {"alignment", "defaultAlignment"});
        a && a.value->is_string()) {
      auto name = lowerCase(a.value->get<std::string>());
      if (name == "top") c.sideBarAlignment = VelkiraSideBarAlignment::top;
      if (name == "bottom") c.sideBarAlignment = VelkiraSideBarAlignment::bottom;
      if (name == "center") c.sideBarAlignment = VelkiraSideBarAlignment::center;
      if (name == "spacebetween" || name == "space_between") {
        c.sideBarAlignment = VelkiraSideBarAlignment::spaceBetween;
      }
    }
    c.preferDockedSideBar = readBool(*s.sideActionBar, {"preferDocked"}, base.preferDockedSideBar);
  });
  c.compactHeader = inSection(
      "headerBar", [&] { return readBool(*s.headerBar, {"compact"}, base.compactHeader); });
}

// A list element: the definition's tokens and overrides over the profile's base.
VelkiraDeviceProfileConfig fromDefinition(const VelkiraDeviceDefinition& d,
                                          const VelkiraDeviceProfileConfig& base) {
  const VelkiraJson& overrides = d.overrides;
  const VelkiraJson& display = sectionOf(overrides, {"display"});
  const VelkiraJson& ui = sectionOf(overrides, {"ui"});
  Sections s;
  inSection("ui", [&] {
    s.headerBar = &sectionOf(ui, {"headerBar"});
    s.footerBar = &sectionOf(ui, {"footerBar"});
    s.sideActionBar = &sectionOf(ui, {"sideActionBar"});
    s.workspace = &sectionOf(ui, {"workspace"});
  });

  VelkiraDeviceProfileConfig c = base;
  // The definition's tokens are the fallback here and for pinning, not base. They were already
  // read over the built-in row, so with neither an override nor a token, tabletLandscape takes the
  // row's value. The bar fields below fall back to base.
  c.allowOrientationChange = inSection("display", [&] {
    return readBool(display, {"allowUserOrientationChange"}, d.tokens.allowOrientationChange);
  });
  c.allowPinning = inSection("ui.workspace", [&] {
    return readBool(*s.workspace, {"allowPinning"}, d.tokens.allowPinning);
  });
  inSection("ui", [&] { readBarFields(c, s, base); });
  c.spacingFactor = d.tokens.spacingFactor;
  c.fontScale = d.tokens.fontScale;
  c.iconScale = d.tokens.iconScale;
  c.buttonHeight = d.tokens.buttonHeight;
  c.recommendedGridColumns = d.tokens.recommendedGridColumns;
  // footerHeight, paneGap and customProperties stay the base's in the list form.
  return c;
}

// An entry of the object form, keyed by profile name.
VelkiraDeviceProfileConfig fromEntry(const VelkiraJson& entry,
                                     const VelkiraDeviceProfileConfig& base) {
  const VelkiraJson& tokens = sectionOf(entry, {"tokens"});
  const VelkiraJson& capabilities = sectionOf(entry, {"capabilities"});
  const VelkiraJson& overrides = sectionOf(entry, {"overrides", "uiOverrides"});
  const VelkiraJson& ui = sectionOf(overrides, {"ui"});
  auto sub = [&](const char* key) -> const VelkiraJson* {
    // A section directly under overrides wins whole over the one inside "ui"; the two are not
    // merged. With "footerBar": {"centerItems": true} beside a "ui" footerBar holding a height of
    // 70, that height is not seen.
    if (auto own = firstValue(overrides, {key})) return &asObject(*own.value, key);
    // The lambda names a reference as its return type because the address is kept; a deduced type
    // would return a copy.
    return &inSection("ui", [&]() -> const VelkiraJson& { return sectionOf(ui, {key}); });
  };
  Sections s;
  s.headerBar = sub("headerBar");
  s.footerBar = sub("footerBar");
  s.sideActionBar = sub("sideActionBar");
  s.workspace = sub("workspace");

  VelkiraDeviceProfileConfig c = base;
  inSection("capabilities", [&] {
    c.allowOrientationChange =
        readBool(capabilities, {"allowOrientationChange"}, base.allowOrientationChange);
  });
  // Pinning may be stated in two places: capabilities decide first, then the workspace section,
  // then base.
  if (auto pin = firstValue(capabilities, {"allowPinning"})) {
    c.allowPinning = asBool(*pin.value, "capabilities.allowPinning");
  } else {
    c.allowPinning = inSection(
        "workspace", [&] { return readBool(*s.workspace, {"allowPinning"}, base.allowPinning); });
  }
  inSection("overrides", [&] { readBarFields(c, s, base); });
  inSection("tokens", [&] {
    c.spacingFactor = readNumber(tokens, {"spacingFactor"}, base.spacingFactor);
    c.fontScale = readNumber(tokens, {"fontScale"}, base.fontScale);
    c.iconScale = readNumber(tokens, {"iconScale"}, base.iconScale);
    c.buttonHeight = readNumber(tokens, {"buttonHeight"}, base.buttonHeight);
    c.recommendedGridColumns =
        readInteger(tokens, {"recommendedGridColumns"}, base.recommendedGridColumns);
  });
  // The footer bar section outranks the token: a "height" of 70 with tokens.footerHeight 60 gives
  // 70. The matched key goes into the name given to asNumber, "footerBar.height" in that case.
  if (auto h = firstValue(*s.footerBar, {"defaultHeight", "height"})) {
    c.footerHeight = asNumber(*h.value, std::string("footerBar.") + h.key);
  } else if (auto t = firstValue(tokens, {"footerHeight"})) {
    c.footerHeight = asNumber(*t.value, "tokens.footerHeight");
  } else {
    c.footerHeight = base.footerHeight;
  }
  if (auto g = firstValue(*s.workspace, {"paneGap"})) {
    c.paneGap = asNumber(*g.value, "workspace.paneGap");
  } else if (auto t = firstValue(tokens, {"paneGap"})) {
    c.paneGap = asNumber(*t.value, "tokens.paneGap");
  } else {
    c.paneGap = base.paneGap;
  }
  c.customProperties = base.customProperties;
  return c;
}

}  // namespace

// A list gives map entries only for the profiles it names, the object form gives one for each of
// the nine, and any other value leaves the map empty.
VelkiraDevicesConfig VelkiraDevicesConfig::fromJson(
    const VelkiraJson& document, const std::vector<VelkiraDeviceDefinition>& fallbackDevices,
    const ProfileMap& fallbackProfiles) {
  VelkiraDevicesConfig out;
  const auto* devices = valueOf(document, "devices");
  if (devices && devices->is_array()) {
    size_t index = 0;
    for (const auto& element : *devices) {
      // The index advances before the type test, so the name holds the true array position: in [5,
      // {...}] the object is "devices.1".
      std::string at = "devices." + std::to_string(index++);
      if (!element.is_object()) continue;
      inSection(at, [&] {
        auto definition = VelkiraDeviceDefinition::fromJson(element);
        out.devices.push_back(definition);
        auto profile = deviceProfileNamed(definition.name);
        // Leaves only the lambda: the definition stays in the list for matchDevice, but no tokens
        // are stored for it.
        if (!profile) return;
        // A repeated name overwrites the earlier tokens and does not build on them, while both
        // definitions stay in the list.
        out.deviceProfiles[*profile] = inSection("overrides", [&] {
          return fromDefinition(definition, baseOf(fallbackProfiles, *profile));
        });
      });
    }
  } else if (devices && devices->is_object()) {
    for (auto profile : kVelkiraDeviceProfiles) {
      const auto* entry = valueOf(*devices, nameOf(profile));
      auto base = baseOf(fallbackProfiles, profile);
      if (entry && entry->is_object()) {
        out.deviceProfiles[profile] = inSection(std::string("devices.") + nameOf(profile),
                                                [&] { return fromEntry(*entry, base); });
      } else {
        out.deviceProfiles[profile] = base;
      }
    }
  }
  // Covers the object form, a missing value and a list without a single object.
  if (out.devices.empty()) out.devices = fallbackDevices;
  return out;
}

std::optional<VelkiraDeviceDefinition> VelkiraDevicesConfig::matchDevice(
    const std::vector<VelkiraDeviceDefinition>& devices, bool portrait, double devicePixelRatio,
    double inches, double shortestSide) {
  for (const auto& d : devices) {
    // The first fit wins, so narrow rules must stand before wide ones. matches takes inches before
    // the pixel ratio, the reverse of this method's parameters; both are double, so a swap would
    // still compile.
    if (d.enabled && d.match.matches(portrait, inches, devicePixelRatio, shortestSide)) return d;
  }
  if (devices.empty()) return std::nullopt;
  return devices.front();
}
