/*
 * Turns a configured theme, whose colours are text, into a built one, and writes a built theme as
 * JSON. The colour fields are walked by forEachThemeColour, which pairs equal fields of the
 * structs it is given. toThemeData works in a fixed order: colours are parsed into the result,
 * copied from there into the build options, and the light theme is built last from both.
 */
#include "velkira/src/ui/theme/velkira_theme_data.h"

#include <string_view>

#include "velkira/src/config/velkira_theme_colours.h"
#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_theme.h"

namespace {

std::optional<VelkiraColor> parsed(const std::optional<std::string>& text) {
  // Absent text stays absent, so a colour that was not configured remains distinct from one that
  // could not be parsed.
  if (!text) return std::nullopt;
  return VelkiraColors::parseHexColor(*text);
}

VelkiraJson argb(VelkiraColor c) {
  return static_cast<std::uint64_t>(c.value);
}

}  // namespace

VelkiraJson VelkiraThemeData::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["id"] = id;
  j["name"] = name;
  j["description"] = description ? VelkiraJson(*description) : VelkiraJson(nullptr);
  j["primaryColor"] = argb(primaryColor);
  j["secondaryColor"] = secondaryColor ? argb(*secondaryColor) : VelkiraJson(nullptr);
  j["fontFamily"] = fontFamily;
  j["borderRadiusValue"] = borderRadiusValue;
  j["isCustom"] = isCustom;
  auto put = [&j](const char* key, const std::optional<VelkiraColor>& c) {
    // An unset override leaves its key out, unlike description and secondaryColor, which are
    // written as null.
    if (c) j[key] = argb(*c);
  };
  forEachThemeColour(
      [&](const char* key, const std::optional<VelkiraColor>& colour) {
        put(key, colour);
        // The badge colour is written under two keys, notificationBadgeColor and badgeColor.
        if (std::string_view(key) == "notificationBadgeColor") put("badgeColor", colour);
      },
      *this);
  return j;
}

VelkiraThemeData toThemeData(const VelkiraThemeDefinition& d) {
  VelkiraThemeData t;
  t.id = d.id;
  t.name = d.name;
  t.description = d.description;
  t.primaryColor = VelkiraColors::parseHexColor(d.primaryColor, VelkiraColor(0xFF28A745));
  t.secondaryColor = parsed(d.secondaryColor);
  t.fontFamily = d.fontFamily;
  t.borderRadiusValue = d.borderRadiusValue;
  t.isCustom = d.isCustom;
  forEachThemeColour([](const char*, std::optional<VelkiraColor>& out,
                        const std::optional<std::string>& text) { out = parsed(text); },
                     t, d);

  VelkiraThemeOptions o;
  o.borderRadiusValue = d.borderRadiusValue;
  // Reads from t, so it must follow the parsing pass above.
  forEachThemeColour([](const char*, std::optional<VelkiraColor>& out,
                        const std::optional<VelkiraColor>& colour) { out = colour; },
                     o, t);
  t.themeData = VelkiraTheme::build(VelkiraBrightness::light, t.primaryColor, t.secondaryColor, o);
  return t;
}
