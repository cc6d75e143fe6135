#include "velkira/src/config/velkira_theme_config.h"

using namespace velkira_config;

namespace {

// The first of keys whose value is a list; other values do not count.
const VelkiraJson* firstList(const VelkiraJson& json, Keys keys, const char** found) {
  for (const char* key : keys) {
    const auto* v = valueOf(json, key);
    if (v && v->is_array()) {
      *found = key;
      return v;
    }
  }
  return nullptr;
}

}  // namespace

VelkiraThemeConfig VelkiraThemeConfig::fromJson(const VelkiraJson& json,
                                                const VelkiraThemeConfig& fallback) {
  VelkiraThemeConfig c;
  c.defaultBrightness = readString(json, {"defaultBrightness"}, fallback.defaultBrightness);
  c.defaultThemeId = readString(json, {"defaultThemeId", "defaultTheme"}, fallback.defaultThemeId);

  const char* key = nullptr;
  if (const auto* fonts = firstList(json, {"availableFonts", "availableFontFamilies"}, &key)) {
    c.availableFonts.clear();
    size_t i = 0;
    for (const auto& font : *fonts)
      c.availableFonts.push_back(asString(font, std::string(key) + "." + std::to_string(i++)));
  } else {
    c.availableFonts = fallback.availableFonts;
  }
  if (const auto* radii = firstList(json, {"radiusPresets", "availableRadiusPresets"}, &key)) {
    c.radiusPresets.clear();
    size_t i = 0;
    for (const auto& radius : *radii)
      c.radiusPresets.push_back(asNumber(radius, std::string(key) + "." + std::to_string(i++)));
  } else {
    c.radiusPresets = fallback.radiusPresets;
  }

  c.allowCustomThemes =
      readBool(json, {"allowThemeCreation", "allowCustomThemes"}, fallback.allowCustomThemes);
  c.enableRemoteSync = readBool(json, {"enableRemoteSync"}, fallback.enableRemoteSync);

  if (const auto* themes = valueOf(json, "themes"); themes && themes->is_array()) {
    size_t i = 0;
    for (const auto& theme : *themes) {
      std::string at = "themes." + std::to_string(i++);
      if (!theme.is_object()) continue;
      c.themes.push_back(inSection(at, [&] { return VelkiraThemeDefinition::fromJson(theme); }));
    }
  } else {
    c.themes = fallback.themes;
  }
  return c;
}

VelkiraJson VelkiraThemeConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["defaultBrightness"] = defaultBrightness;
  j["defaultThemeId"] = defaultThemeId;
  j["availableFonts"] = availableFonts;
  j["radiusPresets"] = radiusPresets;
  j["allowCustomThemes"] = allowCustomThemes;
  j["enableRemoteSync"] = enableRemoteSync;
  if (!themes.empty()) {
    VelkiraJson list = VelkiraJson::array();
    for (const auto& theme : themes) list.push_back(theme.toJson());
    j["themes"] = std::move(list);
  }
  return j;
}
